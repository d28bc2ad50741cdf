// Answer time of an honest prepare-upload offer while one hostile device holds many connections to
// the receiver: a real server with the receive routes on 127.0.0.1 (quick save, so no screen has to
// answer), the hostile device on 127.0.0.2, the honest one on 127.0.0.3. Prints one line per figure:
// the slowest of several offers, alone and beside each kind of hostile connection.
//
//   kestrow_bench_hostile [hostile connections, default 300]

#include <fmt/format.h>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/headless_app.h"
#include "support/silent_ui.h"

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace kestrow;

namespace {

constexpr int offersPerFigure = 5;
const std::string offerPath = "/api/Zephrin/v2/prepare-upload";

std::unique_ptr<tcp::socket> connectFrom(asio::io_context& context, const std::string& source, int port) {
  auto socket = std::make_unique<tcp::socket>(context);
  socket->open(tcp::v4());
  socket->bind({asio::ip::make_address(source), 0});
  socket->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  return socket;
}

// What each hostile connection sends first; it then trickles one byte a second, forever.
struct Attack {
  std::string name;
  std::string opening;
};

// The honest device's offer, answered or not: seconds until the whole answer arrived.
double timeOneOffer(int port, const std::string& offer, std::string& status) {
  asio::io_context context;
  const auto start = std::chrono::steady_clock::now();
  auto socket = connectFrom(context, "127.0.0.3", port);
  const std::string request = fmt::format(
      "POST {} HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nConnection: close\r\n"
      "Content-Length: {}\r\n\r\n{}",
      offerPath, offer.size(), offer);
  boost::system::error_code ec;
  asio::write(*socket, asio::buffer(request), ec);
  std::string answer;
  std::array<char, 4096> buffer;
  while (!ec) {
    const auto n = socket->read_some(asio::buffer(buffer), ec);
    answer.append(buffer.data(), n);
  }
  status = answer.substr(0, answer.find("\r\n"));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int hostileCount = argc > 1 ? std::stoi(argv[1]) : 300;
  LogRoot::setThreshold(LogLevel::severe);

  std::random_device random;
  const fs::path work = fs::temp_directory_path() / fmt::format("kestrow-bench-hostile-{}", random());
  fs::create_directories(work);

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

  const std::string offer =
      R"({"info":{"alias":"Bench","version":"2.1","protocol":"http"},"files":{"f":{"id":"f","fileName":"a.txt","size":5,"fileType":"text/plain"}}})";
  const std::vector<Attack> attacks = {
      {"no other connection", ""},
      {fmt::format("{} idle connections", hostileCount), "-"},
      {fmt::format("{} request heads trickled", hostileCount),
       fmt::format("POST {} HTTP/1.1\r\nHost: x\r\nX-Slow: ", offerPath)},
      {fmt::format("{} offer bodies of 16 MiB trickled", hostileCount),
       fmt::format("POST {} HTTP/1.1\r\nHost: x\r\nContent-Length: {}\r\n\r\n{{\"files\":\"{}", offerPath,
                   16 * 1024 * 1024 - 1, std::string(64 * 1024, 'x'))},
  };
  bool allAnswered = true;
  for (const auto& attack : attacks) {
    asio::io_context hostileContext;
    std::vector<std::unique_ptr<tcp::socket>> hostile;
    if (!attack.opening.empty()) {
      for (int i = 0; i < hostileCount; ++i) {
        hostile.push_back(connectFrom(hostileContext, "127.0.0.2", port));
        hostile.back()->non_blocking(true);
        if (attack.opening != "-") {
          boost::system::error_code ignored;
          hostile.back()->write_some(asio::buffer(attack.opening), ignored);
        }
      }
    }
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
      while (!stop) {
        if (attack.opening != "-") {
          for (auto& socket : hostile) {
            boost::system::error_code ignored;
            socket->write_some(asio::buffer("x", 1), ignored);
          }
        }
        for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    double slowest = 0;
    std::string status;
    for (int i = 0; i < offersPerFigure; ++i) {
      slowest = std::max(slowest, timeOneOffer(port, offer, status));
      if (status != "HTTP/1.1 200 OK") allAnswered = false;
      loop.callSync([&] { app->transfer().receiver().closeSession(); });
    }
    stop = true;
    trickle.join();
    // Connections the server refused or dropped read as closed; the rest are still held.
    int held = 0;
    for (auto& socket : hostile) {
      char byte;
      boost::system::error_code ec;
      socket->read_some(asio::buffer(&byte, 1), ec);
      if (ec == asio::error::would_block) ++held;
    }
    fmt::print(
        "prepare-upload answered beside {}: {:.1f} ms slowest of {} ({}; hostile connections still "
        "held: {})\n",
        attack.name, slowest * 1000, offersPerFigure, status, held);
  }

  loop.callSync([&] { app->features->shutdown(); });
  // Handlers still under way may hold parts of the app until the loop has stopped.
  loop.stop();
  app.reset();
  std::error_code ec;
  fs::remove_all(work, ec);
  return allAnswered ? 0 : 1;
}
