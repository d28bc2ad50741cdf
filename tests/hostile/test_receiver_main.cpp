// The receiving side of the app in a process of its own, for tests that play hostile devices against
// it: the transfer server on 127.0.0.1 with the receive routes, the file saver and, when asked, quick
// save. Prints "ready <port>" once it listens and runs until its standard input closes or it is
// killed.
//
// Usage: kestrow_test_receiver --dir DEST --home HOME [--port N] [--pin PIN] [--quick-save]
//          [--head-timeout-ms N] [--io-timeout-ms N] [--body-timeout-ms N] [--session-stall-ms N]
// The time-outs default to the app's own; tests shorten them to see hostile peers dropped quickly.

#include <algorithm>
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "core/features/transfer/receive_flow.h"
#include "support/silent_ui.h"
#include "support/tab_recorder.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/server_service.h"
#include "core/persistence/memory_credential_store.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_service.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/test_identity.h"
#include "support/word_tables.h"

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
  std::optional<Millis> headTimeout;
  std::optional<Millis> ioTimeout;
  std::optional<Millis> bodyTimeout;
  std::optional<Millis> sessionStall;
};

Arguments parse(int argc, char** argv) {
  Arguments out;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--quick-save") {
      out.quickSave = true;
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
    } else if (flag == "--session-stall-ms") {
      out.sessionStall = Millis(std::stoll(value));
    } else {
      throw std::invalid_argument("unknown flag " + flag);
    }
  }
  if (out.destination.empty() || out.home.empty())
    throw std::invalid_argument("--dir and --home are required");
  return out;
}

int run(const Arguments& args) {
  fs::create_directories(args.destination);
  CoreLoop loop;
  loop.start();
  FileIoPool pool;
  testing::SilentUi ui;
  testing::TabRecorder tabs;
  ReceiveFlow flow(ui, tabs, [](AnyEvent) {});
  std::shared_ptr<PersistenceService> persistence;
  std::shared_ptr<SettingsService> settings;
  std::shared_ptr<HttpClientCollection> clients;
  std::unique_ptr<ServerService> server;
  std::shared_ptr<ReceiveController> receive;

  const int port = loop.callSync([&] {
    PersistenceOptions options;
    options.paths.executableDir = args.home / "bin";
    options.paths.configDir = args.home / "config";
    options.paths.dataDir = args.home / "data";
    fs::create_directories(options.paths.executableDir);
    options.credentials = std::make_shared<MemoryCredentialStore>();
    options.texts = std::make_shared<testing::WordTables>("Steady", "Pear");
    // The test run's identity instead of a new RSA key for every receiver started.
    options.generateSecurityContext = [] { return testing::sharedIdentity().context; };
    persistence = PersistenceService::initialize(options);
    settings = std::make_shared<SettingsService>(persistence);
    settings->setQuickSave(args.quickSave);
    settings->setReceivePin(args.pin);
    clients = std::make_shared<HttpClientCollection>(
        HttpClientCollection::build(persistence->getSecurityContext(), 2000, nullptr));

    ServerServiceDependencies deps;
    deps.executor = loop.context().get_executor();
    deps.settings = settings.get();
    deps.identity = [&] { return persistence->getSecurityContext(); };
    deps.clients = [&] { return std::shared_ptr<const HttpClientCollection>(clients); };
    deps.localIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
    deps.bindAddress = "127.0.0.1";
    if (args.headTimeout) deps.serverOptions.headerTimeout = *args.headTimeout;
    if (args.ioTimeout) deps.serverOptions.ioTimeout = *args.ioTimeout;
    // A body must bring its minimum rate in each window: a byte a second fails at the first one.
    if (args.bodyTimeout) deps.serverOptions.bodyRateWindow = *args.bodyTimeout;
    server = std::make_unique<ServerService>(std::move(deps));

    ReceiveOptions receiveOptions;
    if (args.sessionStall) {
      receiveOptions.idleTimeout = *args.sessionStall;
      receiveOptions.idleCheckInterval = std::max(Millis(50), *args.sessionStall / 4);
    }
    ReceivePorts ports;
    const std::string destination = args.destination.string();
    ports.defaultDestination = [destination] { return destination; };
    ports.cacheDirectory = [home = args.home] { return (home / "cache").string(); };
    ports.discoveryClient = [&] { return clients->discoveryClient; };
    receive =
        std::make_shared<ReceiveController>(*server, *settings, std::move(ports), flow, pool,
                                            loop.context().get_executor(), Clock::system(), receiveOptions);
    server->addRouteInstaller(ReceiveController::installer(receive));
    const auto state = server->startServer("Test Receiver", false, args.port);
    return static_cast<int>(state->port);
  });
  std::cout << "ready " << port << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
  }
  loop.callSync([&] {
    server->stopServer();
    receive.reset();
  });
  loop.stop();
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
