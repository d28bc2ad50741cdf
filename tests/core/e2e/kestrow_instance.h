#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/features/transfer/receive_flow.h"
#include "core/features/transfer/send_flow.h"
#include "core/features/transfer/transfer_routes.h"
#include "core/model/cross_file.h"
#include "core/net/files/cross_file_converters.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/security/tls_identity.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/send/selected_receiving_files_notifier.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/server_service.h"
#include "core/persistence/memory_credential_store.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/receive_history_service.h"
#include "core/persistence/send_history_service.h"
#include "core/persistence/settings_service.h"
#include "core/runtime/core_loop.h"
#include "support/fake_ui_port.h"
#include "support/tab_recorder.h"
#include "support/temp_dir.h"
#include "support/test_identity.h"
#include "support/word_tables.h"

namespace kestrow::e2e {

namespace asio = boost::asio;
namespace fs = std::filesystem;

using testing::TempDir;

// The two identities of a test run.
inline const StoredSecurityContext& identity(int which) {
  return testing::testIdentity(which).context;
}

// The screens of one instance: records what the core asks, answers PIN dialogs from a queue, and
// lets the test answer an incoming offer the way the receive page would.
class InstanceUi final : public testing::FakeUiPort {
 public:
  // Answers the receive page; none leaves it to the queue of answers.
  std::function<bool(const std::string& name, Answer& answer)> onDialog;
  void showDialog(const std::string& name, nlohmann::json args, Answer answer) override {
    if (onDialog && onDialog(name, answer)) {
      calls.push_back({"dialog", name, std::move(args)});
      return;
    }
    FakeUiPort::showDialog(name, std::move(args), std::move(answer));
  }
};

// One Kestrow core as the app builds it, with its own loop, data directories, identity, settings,
// histories, transfer server on 127.0.0.1 and both halves of a transfer.
class KestrowInstance {
 public:
  enum class OfferAnswer { acceptAll, decline, leaveWaiting };

  KestrowInstance(std::string alias, int identityIndex) : _alias(std::move(alias)) {
    loop.start();
    loop.callSync([&] { build(identityIndex); });
  }
  ~KestrowInstance() {
    loop.callSync([&] {
      sender->clearAllSessions();
      server->stopServer();
    });
    loop.stop();
  }

  fs::path downloads() const { return _root.path() / "Downloads"; }
  fs::path outbox() const { return _root.path() / "Outbox"; }

  void startServer(bool https) {
    loop.callSync([&] { server->startServer(_alias, https, 0); });
  }
  void setReceivePin(std::optional<std::string> pin) {
    loop.callSync([&] { settings->setReceivePin(pin); });
  }

  // This instance as a peer knows it; "1.0" makes the peer use the version 1 routes.
  Device asPeer(const std::string& version = "2.1") {
    return loop.callSync([&] {
      const auto& state = **server->state();
      Device d;
      d.id = _alias;
      d.ip = "127.0.0.1";
      d.version = version;
      d.port = state.port;
      d.https = state.https;
      d.fingerprint = persistence->getSecurityContext().certificateHash;
      d.alias = _alias;
      return d;
    });
  }

  // Sends the items and waits until the send session has ended.
  void send(std::vector<CrossFile> items, const Device& to) { sendAsync(std::move(items), to).get(); }
  std::future<void> sendAsync(std::vector<CrossFile> items, const Device& to) {
    auto promise = std::make_shared<std::promise<void>>();
    auto future = promise->get_future();
    loop.post([this, items = std::move(items), to, promise]() mutable {
      asio::co_spawn(loop.context(), sender->startSession(false, std::move(items), to),
                     [promise](std::exception_ptr error) {
                       if (error) {
                         promise->set_exception(error);
                       } else {
                         promise->set_value();
                       }
                     });
    });
    return future;
  }

  // The items of the send selection after adding these paths (files or folders) and texts.
  std::vector<CrossFile> select(const std::vector<fs::path>& paths,
                                const std::vector<std::string>& texts = {}) {
    std::vector<std::string> args;
    for (const auto& p : paths) args.push_back(p.string());
    std::promise<std::vector<CrossFile>> promise;
    auto future = promise.get_future();
    loop.post([&] {
      asio::co_spawn(
          loop.context(),
          [&]() -> asio::awaitable<void> {
            selection->dispatch(ClearSelectionAction{});
            // Named: g++ 12 destroys an aggregate temporary of a co_await expression twice.
            LoadSelectionFromArgsAction load{args};
            co_await selection->dispatch(std::move(load));
            for (const auto& text : texts) selection->dispatch(AddMessageAction{text, std::nullopt});
            promise.set_value(*selection->state());
          },
          asio::detached);
    });
    return future.get();
  }

  SendSessionState onlySendSession() {
    return loop.callSync([&] { return sender->state()->begin()->second; });
  }
  std::optional<ReceiveSessionState> receiveSession() {
    return loop.callSync([&]() -> std::optional<ReceiveSessionState> {
      const auto& state = *server->state();
      return state ? state->session : std::nullopt;
    });
  }

  // Waits (at most `limit`) until the notifier's state satisfies `done`; false when it never did.
  template <class T, class Done>
  bool waitUntil(Notifier<T>& notifier, Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto reached = std::make_shared<std::promise<void>>();
    auto fired = std::make_shared<bool>(false);
    auto future = reached->get_future();
    Subscription subscription = loop.callSync([&] {
      return notifier.subscribe(
          [=](const std::shared_ptr<const T>& state) {
            if (!*fired && done(*state)) {
              *fired = true;
              reached->set_value();
            }
          },
          true);
    });
    const bool ok = future.wait_for(limit) == std::future_status::ready;
    loop.callSync([&] { subscription.reset(); });
    return ok;
  }

  OfferAnswer offerAnswer = OfferAnswer::acceptAll;

  CoreLoop loop;
  InstanceUi ui;
  std::shared_ptr<PersistenceService> persistence;
  std::shared_ptr<SettingsService> settings;
  std::shared_ptr<SendHistoryService> sendHistory;
  std::shared_ptr<ReceiveHistoryService> receiveHistory;
  std::shared_ptr<HttpClientCollection> clients;
  std::unique_ptr<ProgressNotifier> progress;
  std::unique_ptr<SelectedReceivingFilesNotifier> receiveSelection;
  std::unique_ptr<SelectedSendingFilesNotifier> selection;
  std::unique_ptr<FileIoPool> pool;
  std::unique_ptr<ServerService> server;
  testing::TabRecorder tabs;
  std::unique_ptr<SendFlow> sendFlow;
  std::unique_ptr<ReceiveFlow> receiveFlow;
  std::shared_ptr<ReceiveController> receive;
  std::unique_ptr<SendNotifier> sender;

 private:
  void build(int identityIndex) {
    PersistenceOptions options;
    options.paths.executableDir = _root.path() / "bin";
    options.paths.configDir = _root.path() / "config";
    options.paths.dataDir = _root.path() / "data";
    fs::create_directories(options.paths.executableDir);
    fs::create_directories(downloads());
    fs::create_directories(outbox());
    options.credentials = std::make_shared<MemoryCredentialStore>();
    options.texts = std::make_shared<testing::WordTables>();
    options.generateSecurityContext = [identityIndex] { return identity(identityIndex); };
    persistence = PersistenceService::initialize(options);
    settings = std::make_shared<SettingsService>(persistence);
    sendHistory = std::make_shared<SendHistoryService>(persistence);
    receiveHistory = std::make_shared<ReceiveHistoryService>(persistence);
    clients = std::make_shared<HttpClientCollection>(
        HttpClientCollection::build(persistence->getSecurityContext(), 2000, nullptr));
    progress = std::make_unique<ProgressNotifier>();
    receiveSelection = std::make_unique<SelectedReceivingFilesNotifier>();
    selection =
        std::make_unique<SelectedSendingFilesNotifier>(SelectedSendingFilesNotifier::standardHooks({}));
    pool = std::make_unique<FileIoPool>();

    ServerServiceDependencies deps;
    deps.executor = loop.context().get_executor();
    deps.settings = settings.get();
    deps.identity = [this] { return persistence->getSecurityContext(); };
    deps.randomAlias = [] { return std::string("Calm Fig"); };
    deps.clients = [this] { return std::shared_ptr<const HttpClientCollection>(clients); };
    deps.localIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
    deps.ownDevice = [this] { return ownDevice(); };
    deps.bindAddress = "127.0.0.1";
    server = std::make_unique<ServerService>(std::move(deps));

    SendPorts sendPorts;
    sendPorts.transferClient = [this] { return clients->transferClient; };
    sendPorts.discoveryClient = [this] { return clients->discoveryClient; };
    sendPorts.ownDevice = [this] { return ownDevice(); };
    sendPorts.deviceUuid = [this] { return std::optional<std::string>(_alias); };
    sendPorts.sendMode = [this] { return settings->state()->sendMode; };
    sendPorts.setProgress = [this](const std::string& f, const std::string& s, double p) {
      progress->setProgress(f, s, p);
    };
    sendPorts.removeProgress = [this](const std::string& s) { progress->removeSession(s); };
    sendPorts.removeAllProgress = [this] { progress->removeAllSessions(); };
    sendPorts.addSendHistory = [this](const AddSendHistoryEntryAction& a) { sendHistory->dispatch(a); };
    sendPorts.clearSelection = [this] { selection->dispatch(ClearSelectionAction{}); };
    sendFlow = std::make_unique<SendFlow>(ui, tabs, [](AnyEvent) {});
    sender = std::make_unique<SendNotifier>(loop.context().get_executor(), std::move(sendPorts), *sendFlow);

    ReceivePorts receivePorts;
    receivePorts.favorites = [] { return std::vector<FavoriteDevice>{}; };
    receivePorts.addReceiveHistory = [this](const AddHistoryEntryAction& a) { receiveHistory->dispatch(a); };
    receivePorts.setProgress = [this](const std::string& f, const std::string& s, double p) {
      progress->setProgress(f, s, p);
    };
    receivePorts.removeProgress = [this](const std::string& s) { progress->removeSession(s); };
    receivePorts.setReceiveSelection = [this](const std::vector<FileDto>& files) {
      receiveSelection->setFiles(files);
    };
    receivePorts.defaultDestination = [this] { return downloads().string(); };
    receivePorts.cacheDirectory = [this] { return (_root.path() / "cache").string(); };
    receivePorts.discoveryClient = [this] { return clients->discoveryClient; };
    receivePorts.sendSessions = [this] {
      std::vector<SendSessionState> sessions;
      for (const auto& [id, s] : *sender->state()) sessions.push_back(s);
      return sessions;
    };
    receivePorts.cancelSendSessionByReceiver = [this](const std::string& id) {
      sender->cancelSessionByReceiver(id);
    };
    receiveFlow = std::make_unique<ReceiveFlow>(ui, tabs, [](AnyEvent) {});
    receive = std::make_shared<ReceiveController>(*server, *settings, std::move(receivePorts), *receiveFlow,
                                                  *pool, loop.context().get_executor());
    server->addRouteInstaller(ReceiveController::installer(receive));

    // The receive page: the user answers the offer once it is shown.
    ui.onDialog = [this](const std::string& name, UiPort::Answer& answer) {
      if (name != transferRoutes::receivePage.id.name()) return false;
      nlohmann::json reply;  // null: declined
      if (offerAnswer == OfferAnswer::acceptAll) {
        // A text message is taken in with an empty choice, as the receive page does.
        const auto& state = *server->state();
        const bool message = state && state->session && state->session->message();
        reply = nlohmann::json::object();
        if (!message) {
          for (const auto& [id, fileName] : *receiveSelection->state()) reply[id] = fileName;
        }
      }
      if (offerAnswer != OfferAnswer::leaveWaiting) {
        loop.post([answer, reply] { answer(reply); });
      }
      return true;
    };
  }

  Device ownDevice() const {
    Device own;
    own.id = _alias;
    own.alias = _alias;
    own.version = "2.1";
    own.ip = "127.0.0.1";
    own.fingerprint = persistence->getSecurityContext().certificateHash;
    if (const auto& state = *server->state()) {
      own.port = state->port;
      own.https = state->https;
    }
    return own;
  }

  TempDir _root;
  std::string _alias;
};

}  // namespace kestrow::e2e
