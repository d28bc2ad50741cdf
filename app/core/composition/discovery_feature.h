#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/composition/network_feature.h"
#include "core/i18n/locale_settings.h"
#include "core/net/discovery/isolate_controller.h"
#include "core/net/discovery/isolate_sync_hooks.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/net/server/peer_route_flow_port.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/persistence/favorites_service.h"
#include "core/persistence/settings_service.h"

namespace kestrow {

struct DiscoveryFeatureDeps {
  boost::asio::any_io_executor executor;
  NetworkFeature& network;
  SettingsService& settings;
  FavoritesService& favorites;
  LocaleSettings& locales;
  PeerRouteEffects& effects;
  PeerRouteFlowPort& flow;
  // Asked before a device that paired through the shown code is sent anything.
  PairingConfirmPort& confirm;
  // The receive PIN check chat texts pass (the offers' own); none: texts need no PIN.
  std::function<PinAttemptGuard::Verdict(const HttpRequest&)> receivePin = {};
};

// Finding peers: the three discovery workers, the nearby devices, and the peer routes that need them
// (device information, registration, the hand-over of a second start). Nothing runs until `start`,
// which the splash page calls. Lives on the core loop.
class DiscoveryFeature {
 public:
  explicit DiscoveryFeature(DiscoveryFeatureDeps deps) : _deps(std::move(deps)) {}
  ~DiscoveryFeature();
  DiscoveryFeature(const DiscoveryFeature&) = delete;
  DiscoveryFeature& operator=(const DiscoveryFeature&) = delete;

  // Builds the workers' initial state and starts them one after the other, then the nearby devices
  // and the routes that need them. `wifiIp` is the address announced first.
  boost::asio::awaitable<void> start(std::optional<std::string> wifiIp);
  // The multicast listener (runs until the process ends); only a warning before `start`.
  void startMulticastListener();
  // The application is going away: the workers are told to end.
  void dispose();

  // None before `start`.
  NearbyDevicesService* nearby() { return _nearby.get(); }
  IsolateController* isolates() { return _isolates.get(); }

 private:
  DiscoveryFeatureDeps _deps;
  std::unique_ptr<IsolateController> _isolates;
  std::unique_ptr<NearbyDevicesService> _nearby;
  std::shared_ptr<ReceiveDiscoveryRoutes> _routes;
  std::unique_ptr<IsolateSyncHooks> _syncHooks;
};

}  // namespace kestrow
