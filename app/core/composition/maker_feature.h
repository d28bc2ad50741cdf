#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/maker/action_base_api.h"
#include "core/maker/ad_controller.h"
#include "core/maker/analytics_storage_manager.h"
#include "core/maker/app_config_controller.h"
#include "core/maker/base_api.h"
#include "core/maker/buried_point_api.h"
#include "core/maker/buried_point_helper.h"
#include "core/maker/buried_point_plugin.h"
#include "core/maker/forwarding_analytics.h"
#include "core/maker/tarnell_api.h"
#include "core/persistence/preferences.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// Where the app differs from tests: the maker's hosts and the application's identity. Without hosts
// every call fails at once and answers its failure value: the program runs as with no service.
struct MakerOptions {
  // Scheme and host of the account and configuration service and of the action-report service.
  std::string backendHost;
  std::string actionReportHost;
  // The application's identity (without the user, which the feature adds).
  ConfigInfoProducer identity;
  // True when a network is up; a service on this machine counts as reachable anyway.
  std::function<bool()> isNetConnected;
  // The analytics stores; none keeps the events in memory only.
  std::filesystem::path storageDir;
  CertificateTrust trust;
  const Clock* clock = nullptr;  // the system clock when not given
};

struct MakerFeatureDeps {
  boost::asio::any_io_executor executor;
  UiPort& ui;
  std::shared_ptr<Preferences> prefs;
  // Where the screens' reports go; the analytics client is attached to it.
  ForwardingAnalytics& analytics;
};

// The maker's services: the backend client, the start configuration with the feature switch and the
// update notice, the advertising slots, and the analytics client. Nothing is sent before the person
// has agreed to the user agreement and privacy policy: the splash page's configuration step runs
// only after that.
class MakerFeature {
 public:
  MakerFeature(MakerFeatureDeps deps, MakerOptions options);
  ~MakerFeature();
  MakerFeature(const MakerFeature&) = delete;
  MakerFeature& operator=(const MakerFeature&) = delete;

  // The application's identity for every request of the maker's clients. It goes first in the splash
  // page's start, before the account controller's session check: a request built before it would
  // carry the default identity (no product, no device), which the service refuses.
  void initIdentity();
  // The splash page's configuration step (after consent): the identity (when not set yet), the
  // analytics stores, the advertising slots, the feature switch.
  void initConfig();
  // The home page's first frame: analytics starts, and the start configuration is asked for (its
  // update notice raises the dialog).
  void homeShown();

  // The logged-in user for the bearer header and the identity; nobody until one is given.
  void setUserSource(const CurrentUserSource* user) { _user.target = user; }

  BaseApi& baseApi() { return _base; }
  TarnellApi& api() { return _api; }
  ConfigInfoSource& configInfo() { return _config; }
  BuriedPointHelper& analytics() { return _helper; }
  AdController& ads() { return _ads; }
  AppConfigController& appConfig() { return _appConfig; }
  const MakerOptions& options() const { return _options; }

 private:
  struct UserForwarder final : CurrentUserSource {
    const CurrentUserSource* target = nullptr;
    std::optional<UserInfoBean> currentUser() const override {
      return target ? target->currentUser() : std::nullopt;
    }
  };

  bool isNetConnected() const;
  MakerTransportDeps transportDeps();

  MakerFeatureDeps _deps;
  MakerOptions _options;
  bool _localService = false;
  UserForwarder _user;
  ConfigInfoSource _config;
  BaseApi _base;
  TarnellApi _api;
  ActionBaseApi _action;
  BuriedPointApi _buriedPoints;
  AnalyticsStorageManager _storage;
  BuriedPointHelper _helper;
  BuriedPointPlugin _plugin;
  AdController _ads;
  AppConfigController _appConfig;
  bool _identitySet = false;
  bool _configured = false;
  bool _homeShown = false;
};

}  // namespace kestrow
