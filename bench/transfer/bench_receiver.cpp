#include "bench_receiver.h"
#include "support/word_tables.h"

#include <fmt/format.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <iostream>

#include "core/features/transfer/receive_flow.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/server_service.h"
#include "core/persistence/memory_credential_store.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/receive_history_service.h"
#include "core/persistence/settings_service.h"
#include "core/runtime/core_loop.h"
#include "support/tab_recorder.h"
#include "support/silent_ui.h"

namespace fs = std::filesystem;
using namespace kestrow;

namespace {

using testing::SilentUi;

}  // namespace

int runBenchReceiver(const std::string& destination, bool https, bool keepHistory,
                     double (*peakMemoryMiB)()) {
  const fs::path home =
      fs::path(destination).parent_path() / fmt::format("receiver-{}", https ? "https" : "http");
  CoreLoop loop;
  loop.start();
  FileIoPool pool;
  SilentUi ui;
  testing::TabRecorder tabs;
  ReceiveFlow flow(ui, tabs, [](AnyEvent) {});
  std::shared_ptr<PersistenceService> persistence;
  std::shared_ptr<SettingsService> settings;
  std::shared_ptr<ReceiveHistoryService> history;
  std::shared_ptr<HttpClientCollection> clients;
  ProgressNotifier progress;
  std::unique_ptr<ServerService> server;
  std::shared_ptr<ReceiveController> receive;

  // The receiving half of the app: its own store (identity, settings, receive history), the
  // transfer server with the receive routes, quick save on.
  const auto started = loop.callSync([&] {
    PersistenceOptions options;
    options.paths.executableDir = home / "bin";
    options.paths.configDir = home / "config";
    options.paths.dataDir = home / "data";
    fs::create_directories(options.paths.executableDir);
    options.credentials = std::make_shared<MemoryCredentialStore>();
    options.texts = std::make_shared<testing::WordTables>("Steady", "Pear");
    persistence = PersistenceService::initialize(options);
    settings = std::make_shared<SettingsService>(persistence);
    settings->setQuickSave(true);
    history = std::make_shared<ReceiveHistoryService>(persistence);
    history->storeAdditionsEvery(loop.scheduler(), std::chrono::milliseconds(200));  // as the app does
    clients = std::make_shared<HttpClientCollection>(
        HttpClientCollection::build(persistence->getSecurityContext(), 2000, nullptr));

    ServerServiceDependencies deps;
    deps.executor = loop.context().get_executor();
    deps.settings = settings.get();
    deps.identity = [&] { return persistence->getSecurityContext(); };
    deps.clients = [&] { return std::shared_ptr<const HttpClientCollection>(clients); };
    deps.localIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
    deps.bindAddress = "127.0.0.1";
    server = std::make_unique<ServerService>(std::move(deps));

    ReceivePorts ports;
    if (keepHistory) ports.addReceiveHistory = [&](const AddHistoryEntryAction& a) { history->dispatch(a); };
    ports.setProgress = [&](const std::string& f, const std::string& s, double p) {
      progress.setProgress(f, s, p);
    };
    ports.removeProgress = [&](const std::string& s) { progress.removeSession(s); };
    ports.defaultDestination = [destination] { return destination; };
    ports.cacheDirectory = [home] { return (home / "cache").string(); };
    ports.discoveryClient = [&] { return clients->discoveryClient; };
    receive = std::make_shared<ReceiveController>(*server, *settings, std::move(ports), flow, pool,
                                                  loop.context().get_executor());
    server->addRouteInstaller(ReceiveController::installer(receive));
    const auto state = server->startServer("Bench Receiver", https, 0);
    return std::make_pair(state->port, persistence->getSecurityContext().certificateHash);
  });
  std::cout << started.first << "\n" << started.second << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
  }
  loop.callSync([&] {
    server->stopServer();
    receive.reset();
  });
  loop.stop();
  std::cout << fmt::format("{:.1f}", peakMemoryMiB()) << std::endl;
  return 0;
}
