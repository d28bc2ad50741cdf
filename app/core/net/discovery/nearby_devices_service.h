#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/device.h"
#include "core/model/nearby_devices_state.h"
#include "core/net/discovery/discovery_logger.h"
#include "core/net/discovery/isolate_controller.h"
#include "core/persistence/favorite_device.h"
#include "core/persistence/favorites_service.h"
#include "core/runtime/clock.h"
#include "core/runtime/log_throttle.h"
#include "core/runtime/notifier.h"

namespace kestrow {

class HttpClient;

// Adds or replaces the device at its address.
struct RegisterDeviceAction {
  Device device;
};
struct ClearFoundDevicesAction {};
struct SetRunningIpsAction {
  std::set<std::string> ips;
};
struct SetRunningFavoriteScanAction {};
struct StartMulticastScan {};
struct StartFavoriteScan {
  std::vector<FavoriteDevice> favorites;
  bool https = false;
};
struct StartLegacyScan {
  std::int64_t port = 0;
  std::string localIp;
  bool https = false;
};
struct StartMulticastListener {};

// Proves that the peer at the device's address holds the identity its fingerprint names (true), or
// cannot (false). A claimed fingerprint alone is not an identity: anyone can send any text.
using FingerprintVerifier = std::function<boost::asio::awaitable<bool>(const Device& device)>;

// The peers this device knows, by address, and the scans that are running. Used on the core loop.
class NearbyDevicesService : public Notifier<NearbyDevicesState> {
 public:
  // Every device is a peer's claim; a flood of them must not grow the list without end. The list is
  // keyed by address, so one address holds one entry whatever it sends. When the list is full, a
  // device that announces is still listed, rather than refused until the person rescans: the one
  // heard from least recently makes room. Devices only heard by multicast go first; a device that
  // answered over TCP (a scan, its registration) has shown that its address is real, which a
  // datagram with a forged source address does not.
  static constexpr std::size_t maxDevices = 1024;
  // A device not heard from for this long leaves the list. Devices answer every scan and announce
  // when they start, so one still there comes back with the next scan.
  static constexpr std::chrono::minutes staleAfter{10};
  // How often the list is checked for devices gone stale.
  static constexpr std::chrono::seconds sweepEvery{30};

  NearbyDevicesService(boost::asio::any_io_executor executor, IsolateController& isolates,
                       FavoritesService& favorites, DiscoveryLogger& discoveryLog,
                       FingerprintVerifier verifyFingerprint, const Clock& clock = Clock::system());

  // Completes once the device is in the published state.
  boost::asio::awaitable<void> dispatch(RegisterDeviceAction action);
  void dispatch(const ClearFoundDevicesAction&);
  void dispatch(const SetRunningIpsAction& action);
  void dispatch(const SetRunningFavoriteScanAction&);
  // Throws IsolateStateError before the workers are set up.
  void dispatch(const StartMulticastScan&);
  // The actions below throw IsolateStateError at once (before any mark is set) without workers.
  boost::asio::awaitable<void> dispatch(StartFavoriteScan action);
  boost::asio::awaitable<void> dispatch(StartLegacyScan action);
  // Registers every device the multicast worker hears; ends only when the workers do.
  boost::asio::awaitable<void> dispatch(const StartMulticastListener&);

 private:
  // `reached`: the device came over TCP, not in a datagram alone.
  boost::asio::awaitable<void> registerDevice(Device device, bool reached);
  boost::asio::awaitable<void> registerWhileAlive(std::shared_ptr<const bool> alive, Device device,
                                                  bool reached);
  boost::asio::awaitable<void> registerStream(AsyncStreamPtr<Device> devices, std::string prefix);
  boost::asio::awaitable<void> finishFavoriteScan(AsyncStreamPtr<Device> devices);
  boost::asio::awaitable<void> listenMulticast(AsyncStreamPtr<Device> devices,
                                               std::shared_ptr<Subscription> subscription);
  boost::asio::awaitable<void> finishLegacyScan(AsyncStreamPtr<Device> devices, std::string localIp);
  // Puts the device in the list, making room first when it is full.
  void admit(Device device, bool reached);
  // Removes the devices not heard from for `staleAfter`.
  void sweep();
  void startSweeping();
  boost::asio::awaitable<void> sweepWhileAlive(std::shared_ptr<const bool> alive);

  boost::asio::any_io_executor _executor;
  IsolateController& _isolates;
  FavoritesService& _favorites;
  DiscoveryLogger& _discoveryLog;
  FingerprintVerifier _verifyFingerprint;
  const Clock& _clock;
  // When each listed device was last heard from, by address (the count orders sightings of one
  // instant), and whether it was ever reached over TCP.
  struct Sighting {
    std::chrono::steady_clock::time_point time;
    std::uint64_t order = 0;
    bool reached = false;
  };
  std::unordered_map<std::string, Sighting> _lastSeen;
  std::uint64_t _sightings = 0;
  bool _sweeping = false;
  LogThrottle _evictedLog;
};

// Proves a fingerprint by asking the peer's info route over HTTPS with its certificate pinned to
// the claimed fingerprint; a peer without HTTPS cannot prove anything.
// `client` gives the client to ask with (the collection's discovery client) when asked.
FingerprintVerifier pinnedInfoVerifier(std::function<std::shared_ptr<const HttpClient>()> client);

}  // namespace kestrow
