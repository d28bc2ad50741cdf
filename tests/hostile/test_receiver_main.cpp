// The receiving side of the app in a process of its own, for tests that play hostile devices against
// it: the transfer server on 127.0.0.1 with the receive routes, the file saver and, when asked, quick
// save. Prints "ready <port>" once it listens and runs until its standard input closes or it is
// killed.
//
// Usage: kestrow_test_receiver --dir DEST --home HOME [--port N] [--pin PIN] [--quick-save]
//          [--head-timeout-ms N] [--io-timeout-ms N] [--body-timeout-ms N] [--session-stall-ms N]
//          [--https] [--descriptor-limit N] [--stored-settings] [--web-share FILE] [--web-share-auto-accept]
//          [--pairing-code-shown] [--peer-routes] [--selected FILE] [--web-share-session-idle-ms N]
// The time-outs default to the app's own; tests shorten them to see hostile peers dropped quickly
// (--session-stall-ms is both the idle time of a session and the window an upload's rate is taken over).
// --descriptor-limit lowers the process's soft limit of open files first (a desktop's usual 1024), as
// the server sizes its connection table from it. --stored-settings leaves quick save and the PIN as the
// home's store has them, instead of setting them from the flags. --web-share shares FILE through the
// web share (each browser waits for an answer that never comes, unless auto-accept is on).
// --pairing-code-shown opens pairing as the screen that shows the own password code does.
// --peer-routes starts discovery first, as the app does after consent: the peer routes (info,
// register, the chat's) come with it.
// --selected puts FILE into the send selection, what a device that pairs would be sent.

#include <signal.h>
#include <sys/resource.h>
#include <algorithm>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "core/model/cross_file.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/headless_app.h"
#include "support/run_on.h"
#include "support/silent_ui.h"

namespace fs = std::filesystem;
using namespace kestrow;
using Millis = std::chrono::milliseconds;

namespace {

struct Arguments {
  fs::path destination;
  fs::path home;
  int port = 0;
  std::optional<std::string> pin;
  bool quickSave = false;
  bool https = false;
  bool storedSettings = false;
  bool webShareAutoAccept = false;
  bool pairingCodeShown = false;
  bool peerRoutes = false;
  std::optional<fs::path> webShare;
  std::optional<fs::path> selected;
  std::optional<rlim_t> descriptorLimit;
  std::optional<Millis> headTimeout;
  std::optional<Millis> ioTimeout;
  std::optional<Millis> bodyTimeout;
  std::optional<Millis> sessionStall;
  std::optional<Millis> webShareSessionIdle;
};

Arguments parse(int argc, char** argv) {
  Arguments out;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--peer-routes") {
      out.peerRoutes = true;
      continue;
    }
    if (flag == "--web-share-auto-accept" || flag == "--pairing-code-shown") {
      (flag == "--pairing-code-shown" ? out.pairingCodeShown : out.webShareAutoAccept) = true;
      continue;
    }
    if (flag == "--quick-save" || flag == "--https" || flag == "--stored-settings") {
      (flag == "--https" ? out.https : flag == "--quick-save" ? out.quickSave : out.storedSettings) = true;
      continue;
    }
    if (i + 1 >= argc) throw std::invalid_argument("no value for " + flag);
    const std::string value = argv[++i];
    if (flag == "--dir") {
      out.destination = value;
    } else if (flag == "--home") {
      out.home = value;
    } else if (flag == "--port") {
      out.port = std::stoi(value);
    } else if (flag == "--pin") {
      out.pin = value;
    } else if (flag == "--head-timeout-ms") {
      out.headTimeout = Millis(std::stoll(value));
    } else if (flag == "--io-timeout-ms") {
      out.ioTimeout = Millis(std::stoll(value));
    } else if (flag == "--body-timeout-ms") {
      out.bodyTimeout = Millis(std::stoll(value));
    } else if (flag == "--selected") {
      out.selected = value;
    } else if (flag == "--web-share") {
      out.webShare = value;
    } else if (flag == "--descriptor-limit") {
      out.descriptorLimit = static_cast<rlim_t>(std::stoull(value));
    } else if (flag == "--session-stall-ms") {
      out.sessionStall = Millis(std::stoll(value));
    } else if (flag == "--web-share-session-idle-ms") {
      out.webShareSessionIdle = Millis(std::stoll(value));
    } else {
      throw std::invalid_argument("unknown flag " + flag);
    }
  }
  if (out.destination.empty() || out.home.empty())
    throw std::invalid_argument("--dir and --home are required");
  return out;
}

int run(const Arguments& args) {
  if (args.descriptorLimit) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min(limit.rlim_max, *args.descriptorLimit);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
      throw std::runtime_error("cannot lower the descriptor limit");
  }
  fs::create_directories(args.destination);
  CoreLoop loop;
  loop.start();
  testing::SilentUi ui;
  std::unique_ptr<testing::HeadlessApp> app;

  loop.callSync([&] {
    AppFeaturesOptions options;
    if (args.headTimeout) options.network.server.headerTimeout = *args.headTimeout;
    if (args.ioTimeout) options.network.server.ioTimeout = *args.ioTimeout;
    // A body must bring its minimum rate in each window: a byte a second fails at the first one.
    if (args.bodyTimeout) options.network.server.bodyRateWindow = *args.bodyTimeout;
    if (args.sessionStall) {
      options.transfer.receive.idleTimeout = *args.sessionStall;
      options.transfer.receive.idleCheckInterval = std::max(Millis(50), *args.sessionStall / 4);
      options.transfer.receive.uploadRateWindow = *args.sessionStall;
    }
    if (args.webShareSessionIdle) options.webShare.sessionIdleTimeout = *args.webShareSessionIdle;
    app = std::make_unique<testing::HeadlessApp>(loop, ui,
                                                 testing::HeadlessAppSetup{.home = args.home,
                                                                           .downloads = args.destination,
                                                                           .aliasAdjective = "Steady",
                                                                           .aliasFruit = "Pear"},
                                                 std::move(options));
    if (!args.storedSettings) {
      app->store.settings->setQuickSave(args.quickSave);
      app->store.settings->setReceivePin(args.pin);
    }
  });
  if (args.peerRoutes) testing::runOn(loop, app->features->discovery().start(std::nullopt));
  const int port = loop.callSync([&] {
    const auto state = app->server().startServer("Test Receiver", args.https, args.port);
    if (args.pairingCodeShown) app->features->network().pairing().showCode();
    if (args.webShare) {
      app->server().initializeWebSend(
          {CrossFile{.name = args.webShare->filename().string(),
                     .size = static_cast<std::int64_t>(fs::file_size(*args.webShare)),
                     .path = args.webShare->string()}});
      app->server().setWebSendAutoAccept(args.webShareAutoAccept);
    }
    return static_cast<int>(state->port);
  });
  if (args.selected) {
    loop.callSync([&] { app->features->addPathsToSelection({args.selected->string()}, false); });
    for (int i = 0;
         i < 500 && loop.callSync([&] { return app->features->transfer().sendSelection().state()->empty(); });
         ++i)
      std::this_thread::sleep_for(Millis(10));
  }
  std::cout << "ready " << port << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
  }
  loop.callSync([&] { app->features->shutdown(); });
  // Handlers still under way may hold parts of the app until the loop has stopped.
  loop.stop();
  app.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  LogRoot::setThreshold(LogLevel::warning);
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "kestrow_test_receiver: " << e.what() << "\n";
    return 1;
  }
}
