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

#include "core/features/transfer/transfer_routes.h"
#include "core/model/cross_file.h"
#include "core/net/security/tls_identity.h"
#include "core/runtime/core_loop.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/temp_dir.h"
#include "support/test_identity.h"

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

// One Kestrow core built as the app builds it (the same feature builders), with its own loop, data
// directories and identity, and its transfer server on 127.0.0.1.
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
      app->features->shutdown();
    });
    loop.stop();
  }

  fs::path downloads() const { return _root.path() / "Downloads"; }
  fs::path outbox() const { return _root.path() / "Outbox"; }
  // The store's own folder (the chats live there).
  fs::path dataDir() const { return _root.path() / "data"; }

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

  // What the core asked of the interface, read on the loop that records it.
  std::vector<std::string> uiNames(const std::string& kind) {
    return loop.callSync([&] { return ui.names(kind); });
  }

  CoreLoop loop;
  InstanceUi ui;  // touched on the loop only
  std::unique_ptr<testing::HeadlessApp> app;
  // What the tests look at, inside the features.
  PersistenceService* persistence = nullptr;
  SettingsService* settings = nullptr;
  SendHistoryService* sendHistory = nullptr;
  ReceiveHistoryService* receiveHistory = nullptr;
  FavoritesService* favorites = nullptr;
  ServerService* server = nullptr;
  SelectedSendingFilesNotifier* selection = nullptr;
  SelectedReceivingFilesNotifier* receiveSelection = nullptr;
  ProgressNotifier* progress = nullptr;
  SendNotifier* sender = nullptr;
  ReceiveController* receive = nullptr;

 private:
  void build(int identityIndex) {
    fs::create_directories(outbox());
    app = std::make_unique<testing::HeadlessApp>(
        loop, ui,
        testing::HeadlessAppSetup{.home = _root.path(),
                                  .downloads = downloads(),
                                  .identity = [identityIndex] { return identity(identityIndex); },
                                  .deviceUuid = _alias});
    persistence = app->store.persistence.get();
    settings = app->store.settings.get();
    sendHistory = app->store.sendHistory.get();
    receiveHistory = app->store.receiveHistory.get();
    favorites = app->store.favorites.get();
    server = &app->server();
    selection = &app->transfer().sendSelection();
    receiveSelection = &app->transfer().receiveSelection();
    progress = &app->transfer().progress();
    sender = &app->transfer().sender();
    receive = &app->transfer().receiver();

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

  TempDir _root;
  std::string _alias;
};

}  // namespace kestrow::e2e
