#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>
#include <vector>

#include "core/model/network_state.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/persistence/favorites_service.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/clock.h"

namespace kestrow {

// Announcement, then one subnet scan per address, all at once.
struct StartLegacySubnetScan {
  std::vector<std::string> localIps;
};
// Announcement and favourite probe, then, when nothing was found, a subnet scan of the first address.
struct StartSmartScan {};

// The application-wide scan actions: they read the providers and drive NearbyDevicesService.
class ScanFacade {
 public:
  struct Sources {
    std::function<SettingsState()> settings;
    std::function<std::vector<FavoriteDevice>()> favorites;
    std::function<bool()> sendTabShown;  // the smart scan only runs for a person looking at devices
    std::function<NetworkState()> network;
  };

  // The smart scan waits `fallbackDelayMillis` of `clock`'s time for answers before the subnet scan.
  ScanFacade(NearbyDevicesService& nearby, Sources sources, std::int64_t fallbackDelayMillis = 1000,
             const Clock& clock = Clock::system())
      : _nearby(nearby),
        _sources(std::move(sources)),
        _fallbackDelayMillis(fallbackDelayMillis),
        _clock(clock) {}

  // Both throw IsolateStateError at once when the workers are not set up.
  boost::asio::awaitable<void> dispatch(StartLegacySubnetScan action);
  boost::asio::awaitable<void> dispatch(StartSmartScan action);

 private:
  boost::asio::awaitable<void> runLegacySubnetScan(std::vector<std::string> localIps, std::int64_t port,
                                                   bool https);
  boost::asio::awaitable<void> runSmartScan(std::vector<FavoriteDevice> favorites, bool https);

  NearbyDevicesService& _nearby;
  Sources _sources;
  std::int64_t _fallbackDelayMillis;
  const Clock& _clock;
};

}  // namespace kestrow
