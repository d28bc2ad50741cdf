#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/composition/account_feature.h"
#include "core/composition/chat_feature.h"
#include "core/composition/discovery_feature.h"
#include "core/composition/history_feature.h"
#include "core/composition/home_feature.h"
#include "core/composition/maker_feature.h"
#include "core/composition/network_feature.h"
#include "core/composition/pairing_feature.h"
#include "core/composition/picking_feature.h"
#include "core/composition/send_feature.h"
#include "core/composition/send_picking_bridge.h"
#include "core/composition/settings_feature.h"
#include "core/composition/store_feature.h"
#include "core/composition/transfer_feature.h"
#include "core/composition/web_share_feature.h"
#include "core/features/account/tarnell_account_api.h"
#include "core/features/pairing/pairing_confirmation.h"
#include "core/features/splash/splash_controller.h"
#include "core/features/transfer/peer_route_flow.h"
#include "core/i18n/locale_settings.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// What every feature that talks to the user is built from. All are required.
struct AppFeaturesDeps {
  CoreLoop& loop;
  UiPort& ui;
  StoreFeature& store;
  HomeFeature& home;
  LocaleSettings& locales;
  std::string deviceUuid;
  std::filesystem::path documentsDir;  // where received files go when no destination is set
  std::filesystem::path cacheDir;      // partial uploads and copies of picked files
  std::filesystem::path dataDir;       // the chat store; none: beside the cache folder
};

// Where the app differs from tests and benchmarks: which address the server listens on, its
// time-outs, the receive side's limits.
struct AppFeaturesOptions {
  NetworkOptions network;
  TransferOptions transfer;
  // The browsers' limits and time-outs of the web share.
  SendControllerOptions webShare;
  SettingsOptions settings;
  MakerOptions maker;
  AccountOptions account;
};

// The features of the running app once the user interface exists, each built by its own builder in a
// fixed order: networking, transfers, the web share, discovery, the splash routine, and the life cycle that
// starts and ends them. The app, the end-to-end tests and the benchmarks build exactly this. Build and use it
// on the core loop (or before the loop runs).
class AppFeatures {
 public:
  explicit AppFeatures(AppFeaturesDeps deps, AppFeaturesOptions options = {});
  ~AppFeatures();
  AppFeatures(const AppFeatures&) = delete;
  AppFeatures& operator=(const AppFeatures&) = delete;

  NetworkFeature& network() { return _network; }
  TransferFeature& transfer() { return _transfer; }
  WebShareFeature& webShare() { return _webShare; }
  DiscoveryFeature& discovery() { return _discovery; }
  SettingsFeature& settings() { return _settings; }
  SendFeature& send() { return _send; }
  // Picking files, folders, texts and the clipboard into the send selection.
  PickingFeature& picking() { return _picking; }
  PairingFeature& pairing() { return _pairing; }
  // The splash page's routine: consent, then the discovery workers, then the home page.
  SplashController& splash() { return _splash; }
  HistoryFeature& history() { return _history; }
  ChatController& chats() { return *_chats; }
  // The message tab and the local-address controller.
  ChatFeature& chat() { return _chat; }
  // The maker's services: backend client, start configuration, advertising slots, analytics.
  MakerFeature& maker() { return _maker; }
  // Accounts and log-in over the maker's account service.
  AccountFeature& account() { return _account; }

  // Life cycle, each called on the core loop:
  // The home page's first frame finishes the start: the server from the settings (a failure is shown
  // as a toast) and the multicast listener.
  void homeShown();
  // Paths given to the program (opened with it, a second start, a drop) join the send selection; the
  // send tab shows when something was added, or always when `alwaysShowSend`; `done`, when given, runs
  // on the core loop once the batch is in.
  void addPathsToSelection(std::vector<std::string> paths, bool alwaysShowSend,
                           std::function<void()> done = {});
  // The window came back to the front or went away: back in front, the server is checked (and
  // restarted if needed) and the addresses are read again.
  void onLifecycle(AppLifecycleState state);
  // The application is going away: the workers end, the server stops, everything held back is
  // written.
  void shutdown();

 private:
  AccountOptions accountOptions(AccountOptions options);

  // The consent flag in the preference store.
  class StoredConsent final : public ConsentStore {
   public:
    explicit StoredConsent(StorageManager& storage) : _storage(storage) {}
    bool isAgreed() const override { return _storage.isAgreePrivacy(); }
    void setAgreed() override { _storage.setAgreePrivacy(true); }

   private:
    StorageManager& _storage;
  };

  AppFeaturesDeps _deps;
  bool _homeShown = false;
  NetworkFeature _network;
  // Before the transfers, which write texts and chat files into it.
  std::shared_ptr<ChatController> _chats;
  TransferFeature _transfer;
  WebShareFeature _webShare;
  PeerRouteFlow _peerFlow;
  // Before the discovery routes, which ask it before a device that paired by code is sent anything.
  PairingConfirmation _pairingConfirm;
  DiscoveryFeature _discovery;
  // Before the send tab, which holds it; it reaches the picking feature only once the tab is used.
  SendPickingBridge _sendPicking;
  SendFeature _send;
  HistoryFeature _history;
  PairingFeature _pairing;
  StoredConsent _consent;
  MakerFeature _maker;
  TarnellAccountApi _accountApi;
  AccountFeature _account;
  SplashController _splash;
  SettingsFeature _settings;
  PickingFeature _picking;
  ChatFeature _chat;
};

}  // namespace kestrow
