// Receiver memory while one large file arrives: a real server with the receive routes on 127.0.0.1,
// curl as the sender in a process of its own (streaming a sparse file), quick save on so that no
// screen has to answer. Prints one line per figure.
//
//   kestrow_bench_receive [size in MiB, default 1024]

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/headless_app.h"
#include "support/process_stats.h"
#include "support/silent_ui.h"

namespace fs = std::filesystem;
using namespace kestrow;

namespace {

using testing::commandOutput;
using testing::peakMiB;
using testing::residentMiB;

using testing::SilentUi;

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 1024;
  const std::uint64_t size = mib * 1024 * 1024;
  LogRoot::setThreshold(LogLevel::warning);

  std::random_device random;
  const fs::path work = fs::temp_directory_path() / fmt::format("kestrow-bench-receive-{}", random());
  fs::create_directories(work / "in");
  const fs::path source = work / "source.bin";
  {
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) return 1;
    ::close(fd);
  }

  CoreLoop loop;
  loop.start();
  testing::SilentUi ui;
  std::unique_ptr<testing::HeadlessApp> app;
  // The receiving side as the app builds it, with its own store; quick save on, so that no screen has
  // to answer.
  const int port = loop.callSync([&] {
    app = std::make_unique<testing::HeadlessApp>(
        loop, ui, testing::HeadlessAppSetup{.home = work / "home", .downloads = work / "in"});
    app->store.settings->setQuickSave(true);
    return static_cast<int>(app->server().startServer("Bench Receiver", false, 0)->port);
  });
  const std::string base = fmt::format("http://127.0.0.1:{}/api/Zephrin/v2/", port);

  const std::string offer = fmt::format(
      R"({{"info":{{"alias":"Bench","version":"2.1","protocol":"http"}},"files":{{"f":{{"id":"f","fileName":"big.bin","size":{},"fileType":"application/octet-stream"}}}}}})",
      size);
  const std::string answer = commandOutput(
      fmt::format("curl -s -X POST -H 'Content-Type: application/json' --data-binary '{}' {}prepare-upload",
                  offer, base));
  const auto tokens = nlohmann::json::parse(answer, nullptr, false);
  if (!tokens.is_object() || !tokens.contains("sessionId")) {
    fmt::print(stderr, "offer refused: {}\n", answer);
    return 1;
  }
  const double before = residentMiB();
  const auto start = std::chrono::steady_clock::now();
  const std::string status =
      commandOutput(fmt::format("curl -s -o /dev/null -w '%{{http_code}}' -X POST -H 'Expect:' -T {} "
                                "'{}upload?sessionId={}&fileId=f&token={}'",
                                source.string(), base, tokens["sessionId"].get<std::string>(),
                                tokens["files"]["f"].get<std::string>()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double peak = peakMiB();

  std::error_code ec;
  const bool whole = status == "200" && fs::file_size(work / "in" / "big.bin", ec) == size;
  fmt::print("receive {} MiB over HTTP on 127.0.0.1: {:.0f} MB/s ({})\n", mib, size / seconds / 1e6,
             whole ? "saved whole" : "FAILED with " + status);
  fmt::print("receiver peak RSS while receiving {} MiB: {:.1f} MiB (before the upload: {:.1f} MiB)\n", mib,
             peak, before);

  loop.callSync([&] { app->features->shutdown(); });
  // Handlers still under way may hold parts of the app until the loop has stopped.
  loop.stop();
  app.reset();
  fs::remove_all(work, ec);
  return whole ? 0 : 1;
}
