// One device flooding the chat route: 10,000 texts of about 130 bytes into one chat from one address
// over 8 kept-alive connections, against the real server on 127.0.0.1 with its chat store, while an
// honest device asks for the info every 20 ms. Then the same 10,000 texts handed to the chat controller
// directly (the route without its budget), to show what a text costs as the chat grows. Prints one
// line per figure: RSS before, at the peak and after; the flood's answers and accepted rate; the
// honest device's info latency (p50, p99, max); the time per text at the start and the end.
//
//   kestrow_bench_chat_flood [texts, default 10000]

#include <arpa/inet.h>
#include <fmt/format.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "http_answer.h"
#include "support/headless_app.h"
#include "support/process_stats.h"
#include "support/run_on.h"
#include "support/silent_ui.h"
#include "support/source_socket.h"

namespace fs = std::filesystem;
using namespace kestrow;
using bench::readAnswer;
using testing::connectFrom;
using testing::sendAll;
using Steady = std::chrono::steady_clock;

namespace {

// Two loopback source addresses, so the server sees the flood and the prober as different senders.
const std::string flooder = "127.0.0.2";
const std::string honest = "127.0.0.3";

double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The JSON body of text i. The id and sendTime grow with i, and msg starts with i padded to five
// digits (42 gives "00042"), so every body up to 99,999 has the same length.
std::string text(int i) {
  return nlohmann::json{
      {"uuid", "flooding-device"},
      {"alias", "Flooder"},
      {"id", 1'700'000'000'000 + i},
      {"sendTime", 1'700'000'000'000 + i},
      {"isRead", 0},
      {"msgType", 0},
      {"msg", fmt::format("{:05} text of about the length of a chat line, sent again and again", i)},
      {"isSendSuccess", 1},
      {"isMine", 0},
      {"ip", "127.0.0.2"},
      {"deviceModel", "Linux"},
      {"deviceType", 2},
      {"fileName", ""}}
      .dump();
}

// Sorts a copy and takes index floor(p·n), clamped to n−1. With 100 values, 0.5 gives values[50]
// and 0.99 gives values[99], the maximum. An empty list gives 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// Samples resident memory every 5 ms from construction until stop() and returns the highest value
// seen. The thread is declared after the two atomics, so they are initialised before it reads
// them. Only that thread writes `most`.
struct Peak {
  std::atomic<bool> running{true};
  std::atomic<double> most{0};
  std::thread thread{[this] {
    while (running) {
      const double now = testing::residentMiB();
      if (now > most) most = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }};
  double stop() {
    running = false;
    thread.join();
    return most;
  }
};

void routeFlood(int texts, const fs::path& work) {
  CoreLoop loop;
  loop.start();
  testing::SilentUi ui;
  std::unique_ptr<testing::HeadlessApp> app;
  loop.callSync([&] {
    app = std::make_unique<testing::HeadlessApp>(
        loop, ui,
        testing::HeadlessAppSetup{.home = work / "route" / "home", .downloads = work / "route" / "in"});
  });
  // The peer routes (info and the chat's) come with discovery, as after the app's start.
  testing::runOn(loop, app->features->discovery().start(std::nullopt));
  // Port 0 is passed, and the port actually bound is read back from the answer.
  const int port = loop.callSync(
      [&] { return static_cast<int>(app->server().startServer("Bench Receiver", false, 0)->port); });
  // The pause and malloc_trim keep freed startup heap out of the "before" figure.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::malloc_trim(0);
  const double before = testing::residentMiB();
  Peak peak;

  // `next` hands each text index to exactly one connection thread; the three counters sort the
  // answers.
  std::atomic<int> next{0}, ok{0}, busy{0}, other{0};
  std::atomic<bool> flooding{true};
  // Written only by the prober and read only after it has joined.
  std::vector<double> honestTimes;
  std::thread prober([&] {
    // Connection: close, so every probe opens a new connection and pays for the connect.
    const std::string info = "GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    while (flooding) {
      const auto start = Steady::now();
      const int fd = connectFrom(honest, port, std::chrono::seconds(10));
      bool closes = false;
      // Only 200 answers are timed; failed probes leave no sample.
      if (fd >= 0 && sendAll(fd, info) && readAnswer(fd, closes) == 200)
        honestTimes.push_back(ms(Steady::now() - start));
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto start = Steady::now();
  std::vector<std::thread> connections;
  for (int c = 0; c < 8; ++c) {
    connections.emplace_back([&] {
      int fd = -1;
      // The eight threads draw indexes from the shared counter until it passes `texts`, so the
      // work splits by speed, not evenly.
      for (int i; (i = next++) < texts;) {
        if (fd < 0) fd = connectFrom(flooder, port, std::chrono::seconds(10));
        const std::string body = text(i);
        const std::string request = fmt::format(
            "POST /api/Zephrin/v2/send-message HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: {}\r\n\r\n{}",
            body.size(), body);
        bool closes = false;
        // 0 when there is no connection, the send failed, or the connection ended before a full
        // answer.
        const int status = fd >= 0 && sendAll(fd, request) ? readAnswer(fd, closes) : 0;
        (status == 200 ? ok : status == 429 ? busy : other)++;
        // After a failure or an announced close, the next text reconnects.
        if (status == 0 || closes) {
          ::close(fd);
          fd = -1;
        }
      }
      if (fd >= 0) ::close(fd);
    });
  }
  for (auto& t : connections) t.join();
  // Covers only the senders, not the prober's join or the peak sampler.
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  flooding = false;
  prober.join();
  const double most = peak.stop();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double after = testing::residentMiB();
  // Read on the loop; 0 when no chat for the flooding device exists.
  const auto stored = loop.callSync([&] {
    const auto chat = app->features->chats().getChatWithId("flooding-device");
    return chat ? chat->msgLists.size() : 0;
  });

  fmt::print(
      "chat flood through the route: {} texts from one address in {:.2f} s: {} answered 200, {} 429, {} "
      "other; {} stored\n",
      texts, seconds, ok.load(), busy.load(), other.load(), stored);
  fmt::print("chat flood through the route: accepted {:.1f} texts/s, answered {:.0f} requests/s\n",
             ok / seconds, texts / seconds);
  fmt::print("chat flood through the route: RSS before {:.1f} MiB, peak {:.1f} MiB, 2 s after {:.1f} MiB\n",
             before, most, after);
  fmt::print(
      "honest device's info during the flood: {} answers, p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
      honestTimes.size(), percentile(honestTimes, 0.5), percentile(honestTimes, 0.99),
      percentile(honestTimes, 1.0));

  loop.callSync([&] { app->features->shutdown(); });
  loop.stop();
  app.reset();
}

// The route's work without its budget: every text stored into one chat, and awaited until it is.
void controllerFlood(int texts, const fs::path& work) {
  // No discovery and no server are started here: texts go straight to the chat controller.
  CoreLoop loop;
  loop.start();
  testing::SilentUi ui;
  std::unique_ptr<testing::HeadlessApp> app;
  loop.callSync([&] {
    app = std::make_unique<testing::HeadlessApp>(
        loop, ui,
        testing::HeadlessAppSetup{.home = work / "direct" / "home", .downloads = work / "direct" / "in"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::malloc_trim(0);
  const double before = testing::residentMiB();
  Peak peak;
  std::vector<double> perText;
  const auto start = Steady::now();
  for (int i = 0; i < texts; ++i) {
    const auto begun = Steady::now();
    // Parsing as ordered_json is inside the per-text time.
    auto body = nlohmann::ordered_json::parse(text(i));
    // runOn awaits receiveText, so each text is stored before the next is parsed.
    testing::runOn(loop, app->features->chats().receiveText(std::move(body), ChatTextOrigin{.ip = flooder}));
    perText.push_back(ms(Steady::now() - begun));
  }
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  const double most = peak.stop();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double after = testing::residentMiB();
  // At most 1000 per slice. With fewer than 2000 texts the first and last slices overlap, and with
  // 1000 or fewer they are the same texts.
  const std::size_t slice = std::min<std::size_t>(1000, perText.size());
  const std::vector<double> first(perText.begin(), perText.begin() + static_cast<std::ptrdiff_t>(slice));
  const std::vector<double> last(perText.end() - static_cast<std::ptrdiff_t>(slice), perText.end());
  fmt::print("chat texts stored one after the other into one chat: {} in {:.2f} s ({:.0f} texts/s)\n", texts,
             seconds, texts / seconds);
  fmt::print("time per text, first {} vs last {}: p50 {:.3f} vs {:.3f} ms, p99 {:.3f} vs {:.3f} ms\n", slice,
             slice, percentile(first, 0.5), percentile(last, 0.5), percentile(first, 0.99),
             percentile(last, 0.99));
  fmt::print(
      "chat texts stored one after the other: RSS before {:.1f} MiB, peak {:.1f} MiB, 2 s after {:.1f} MiB\n",
      before, most, after);
  loop.callSync([&] { app->features->shutdown(); });
  loop.stop();
  app.reset();
}

}  // namespace

int main(int argc, char** argv) {
  // std::stoi throws on an argument that is not a number, which ends the program.
  const int texts = argc > 1 ? std::stoi(argv[1]) : 10'000;
  // Only severe log lines are written, so logging stays out of the timings.
  LogRoot::setThreshold(LogLevel::severe);
  std::random_device random;
  // A random suffix keeps concurrent runs out of each other's directories.
  const fs::path work = fs::temp_directory_path() / fmt::format("kestrow-bench-chat-flood-{}", random());
  routeFlood(texts, work);
  controllerFlood(texts, work);
  std::error_code ec;
  // Removal errors land in `ec` and are not reported.
  fs::remove_all(work, ec);
  return 0;
}
