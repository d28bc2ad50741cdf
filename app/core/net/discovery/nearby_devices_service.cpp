/*
 * Keeps the published list of nearby devices and the marks of running scans. Devices arrive two
 * ways: TCP registrations and scan results count as reached, and multicast sightings from the
 * worker's stream do not. Each device goes through registerWhileAlive, which may rename a matching
 * favourite once its fingerprint is proven, then waits one executor turn and admits it. admit
 * records a Sighting in _lastSeen beside the published map, evicting one entry when the list holds
 * maxDevices. It also starts a single sweep loop that drops entries older than staleAfter and
 * stops itself once the list is empty.
 */
#include "core/net/discovery/nearby_devices_service.h"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/net/discovery/peer_urls.h"
#include "core/net/discovery/spawn.h"
#include "core/net/http/http_client.h"
#include "core/runtime/await.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"
#include "core/util/url.h"

namespace kestrow {

namespace {

// Completes at once; returned when there is no favourite to scan, so no mark is set.
boost::asio::awaitable<void> nothingToDo() {
  co_return;
}

// Completes after one pass through the executor's queue, so the caller resumes later rather than
// inline.
boost::asio::awaitable<void> oneTurn(boost::asio::any_io_executor executor) {
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
}

}  // namespace

NearbyDevicesService::NearbyDevicesService(boost::asio::any_io_executor executor, IsolateController& isolates,
                                           FavoritesService& favorites, DiscoveryLogger& discoveryLog,
                                           FingerprintVerifier verifyFingerprint, const Clock& clock)
    : _executor(std::move(executor)),
      _isolates(isolates),
      _favorites(favorites),
      _discoveryLog(discoveryLog),
      _verifyFingerprint(std::move(verifyFingerprint)),
      _clock(clock),
      _evictedLog(Logger::named("NearbyDevices"), LogLevel::warning, {}, clock, _executor) {}

boost::asio::awaitable<void> NearbyDevicesService::dispatch(RegisterDeviceAction action) {
  // Registrations, answers to probes and pairings all came over TCP.
  return registerDevice(std::move(action.device), true);
}

boost::asio::awaitable<void> NearbyDevicesService::registerDevice(Device device, bool reached) {
  // The coroutine starts later than this call: the flag is taken now, while the service is there.
  return registerWhileAlive(aliveFlag(), std::move(device), reached);
}

boost::asio::awaitable<void> NearbyDevicesService::registerWhileAlive(std::shared_ptr<const bool> alive,
                                                                      Device device, bool reached) {
  // The service may go (the program closing) before this starts or while it waits: nothing is
  // touched after that.
  if (!*alive) co_return;
  const auto favorites = _favorites.state();
  const FavoriteDevice* match = nullptr;
  for (const auto& favorite : *favorites) {
    // A device with an empty fingerprint never matches a favourite, so it can rename nothing.
    if (!device.fingerprint.empty() && favorite.fingerprint == device.fingerprint) {
      match = &favorite;
      break;
    }
  }
  // Renaming is tried only when the favourite's alias was not set by the person, the stored alias
  // differs from the announced one, and a verifier was given.
  if (match != nullptr && !match->customAlias && match->alias != device.alias && _verifyFingerprint) {
    // Copied before the await, so the update is built from the favourite as it was when matched.
    FavoriteDevice renamed = *match;
    auto check = _verifyFingerprint(device);
    // Only a peer that proves the identity may rename the favourite stored under it.
    const bool proven = co_await std::move(check);
    if (!*alive) co_return;
    if (proven) {
      renamed.alias = device.alias;
      _favorites.dispatch(UpdateFavoriteAction{renamed});
    }
  }
  // Published in a later step than the dispatch, as listeners expect.
  co_await boost::asio::post(_executor, boost::asio::use_awaitable);
  if (!*alive) co_return;
  admit(std::move(device), reached);
}

void NearbyDevicesService::admit(Device device, bool reached) {
  const auto now = _clock.steadyNow();
  std::optional<std::string> evicted;
  // Eviction is needed only when the list is at the cap and this address is new; a known address
  // just replaces its own entry.
  if (state()->devices.size() >= maxDevices && !state()->devices.contains(device.ip)) {
    // A full list only happens in a flood; the search for the entry to forget is bounded by the cap.
    auto oldest = _lastSeen.end();
    // Unreached entries go before reached ones; among the same kind, the lower order (the earlier
    // sighting) goes first. E.g. {reached false, order 9} is evicted before {reached true, order
    // 2}.
    auto goesBefore = [](const Sighting& a, const Sighting& b) {
      if (a.reached != b.reached) return !a.reached;
      return a.order < b.order;
    };
    for (auto it = _lastSeen.begin(); it != _lastSeen.end(); ++it) {
      if (oldest == _lastSeen.end() || goesBefore(it->second, oldest->second)) oldest = it;
    }
    // With no sightings recorded, nothing is evicted and the new device is added anyway.
    if (oldest != _lastSeen.end()) {
      evicted = oldest->first;
      _lastSeen.erase(oldest);
    }
    _evictedLog.log("list", "Too many devices known; forgot the one heard from least recently");
  }
  // operator[] creates a Sighting with reached false for a new address; OR-ing keeps reached once
  // set, so a device reached by TCP and later heard only by multicast keeps its place behind
  // unreached ones. Orders start at 1 and never repeat.
  Sighting& seen = _lastSeen[device.ip];
  seen = Sighting{now, ++_sightings, seen.reached || reached};
  update([&](NearbyDevicesState& next) {
    if (evicted) next.devices.erase(*evicted);
    // The later scanTime of the held and the new entry is kept: held 120, new 100 keeps 120.
    if (const Device* held = next.devices.find(device.ip);
        held != nullptr && device.scanTime < held->scanTime) {
      device.scanTime = held->scanTime;  // a pairing's time survives a later sighting
    }
    next.devices.insertOrAssign(device.ip, device);
  });
  // Each admission makes sure the sweep loop runs; it returns at once while one already does.
  startSweeping();
}

void NearbyDevicesService::sweep() {
  const auto now = _clock.steadyNow();
  std::vector<std::string> stale;
  for (const auto& [ip, seen] : _lastSeen) {
    // Stale once at least staleAfter has passed: heard at t, a sweep at t plus ten minutes removes
    // it.
    if (now - seen.time >= staleAfter) stale.push_back(ip);
  }
  // Entries that are listed without a time (there are none but by a bug) are kept.
  if (stale.empty()) return;
  // The sightings are dropped too, so _lastSeen and the published list lose the same addresses.
  for (const auto& ip : stale) _lastSeen.erase(ip);
  update([&](NearbyDevicesState& next) {
    // Fewer than half stale: erased one by one. E.g. 4 stale of 10 gives 8 < 10 and erasing; 5 of
    // 10 gives 10 < 10, false, and a rebuild.
    if (stale.size() * 2 < next.devices.size()) {
      for (const auto& ip : stale) next.devices.erase(ip);
      return;
    }
    // Most of the list goes: rebuilt once rather than once per entry.
    const std::set<std::string> gone(stale.begin(), stale.end());
    OrderedMap<Device> kept;
    // The survivors are copied in the old map's iteration order.
    for (const auto& [ip, device] : next.devices) {
      if (!gone.contains(ip)) kept.insertOrAssign(ip, device);
    }
    next.devices = std::move(kept);
  });
}

void NearbyDevicesService::startSweeping() {
  // The flag keeps one sweep loop at a time; only the loop itself clears it, when the list
  // empties.
  if (_sweeping) return;
  _sweeping = true;
  // The loop captures this and the alive flag, and checks the flag after each sleep before
  // touching the service.
  spawnDetached(
      _executor, [this, alive = aliveFlag()] { return sweepWhileAlive(alive); }, "NearbyDevices");
}

boost::asio::awaitable<void> NearbyDevicesService::sweepWhileAlive(std::shared_ptr<const bool> alive) {
  for (;;) {
    auto wait = sleepFor(_clock, sweepEvery);
    // The first sweep comes sweepEvery (30 s) after the loop starts, then every 30 s.
    co_await std::move(wait);
    if (!*alive) co_return;
    sweep();
    if (state()->devices.empty()) {
      // Started again by the next device.
      _sweeping = false;
      co_return;
    }
  }
}

void NearbyDevicesService::dispatch(const ClearFoundDevicesAction&) {
  // The sightings are cleared with the list, so a later eviction cannot pick an address no longer
  // listed.
  _lastSeen.clear();
  update([](NearbyDevicesState& next) { next.devices.clear(); });
}

void NearbyDevicesService::dispatch(const SetRunningIpsAction& action) {
  // Replaces the whole set; callers pass every address that should stay marked.
  update([&](NearbyDevicesState& next) { next.runningIps = action.ips; });
}

void NearbyDevicesService::dispatch(const SetRunningFavoriteScanAction&) {
  update([](NearbyDevicesState& next) { next.runningFavoriteScan = true; });
}

void NearbyDevicesService::dispatch(const StartMulticastScan&) {
  _isolates.dispatch(IsolateSendMulticastAnnouncementAction{});
}

boost::asio::awaitable<void> NearbyDevicesService::dispatch(StartFavoriteScan action) {
  if (action.favorites.empty()) return nothingToDo();
  std::vector<std::pair<std::string, std::int64_t>> pairs;
  // Only each favourite's address and port are passed on.
  for (const auto& favorite : action.favorites) pairs.emplace_back(favorite.ip, favorite.port);
  // Fails here, before the mark is set, when the workers are not up.
  auto devices = _isolates.dispatch(IsolateFavoriteHttpDiscoveryAction{std::move(pairs), action.https});
  dispatch(SetRunningFavoriteScanAction{});
  // finishFavoriteScan clears the mark once the stream ends.
  return finishFavoriteScan(std::move(devices));
}

boost::asio::awaitable<void> NearbyDevicesService::finishFavoriteScan(AsyncStreamPtr<Device> devices) {
  KESTROW_AWAIT(registerStream(devices, "[DISCOVER/TCP] "));
  update([](NearbyDevicesState& next) { next.runningFavoriteScan = false; });
}

boost::asio::awaitable<void> NearbyDevicesService::dispatch(StartLegacyScan action) {
  // A second scan of a subnet already in runningIps starts nothing and completes after one
  // executor turn.
  if (state()->runningIps.count(action.localIp)) {
    // That subnet is being scanned already.
    return oneTurn(_executor);
  }
  // Checked before the mark is set: without workers this throws and nothing stays marked.
  if (!_isolates.state()->httpScanDiscovery) throw IsolateStateError("httpScanDiscovery is not initialized");
  // The set is copied and extended, then published through the same action outside callers use.
  auto ips = state()->runningIps;
  ips.insert(action.localIp);
  dispatch(SetRunningIpsAction{std::move(ips)});
  auto devices =
      _isolates.dispatch(IsolateInterfaceHttpDiscoveryAction{action.localIp, action.port, action.https});
  // finishLegacyScan removes this address from runningIps once its stream ends, so the subnet can
  // be scanned again.
  return finishLegacyScan(std::move(devices), action.localIp);
}

boost::asio::awaitable<void> NearbyDevicesService::finishLegacyScan(AsyncStreamPtr<Device> devices,
                                                                    std::string localIp) {
  KESTROW_AWAIT(registerStream(devices, "[DISCOVER/TCP] "));
  update([&](NearbyDevicesState& next) { next.runningIps.erase(localIp); });
}

boost::asio::awaitable<void> NearbyDevicesService::registerStream(AsyncStreamPtr<Device> devices,
                                                                  std::string prefix) {
  // Each device is logged, then fully registered before the next is taken, so devices are admitted
  // in stream order.
  while (auto device = co_await devices->next()) {
    _discoveryLog.addLog(DiscoveryLogger::deviceLine(prefix, *device));
    co_await registerDevice(std::move(*device), true);
  }
}

boost::asio::awaitable<void> NearbyDevicesService::dispatch(const StartMulticastListener&) {
  const auto current = _isolates.state();
  if (!current->multicastDiscovery) throw IsolateStateError("multicastDiscovery is not initialized");
  // The subscription callback only queues each device; listenMulticast registers them one at a
  // time.
  auto devices = std::make_shared<AsyncStream<Device>>(_executor);
  auto subscription =
      std::make_shared<Subscription>(current->multicastDiscovery->receiveFromIsolate->subscribe(
          [devices](const Device& device) { devices->add(device); }));
  // The subscription is owned by the listening coroutine, so it stays active as long as the
  // listener runs.
  return listenMulticast(std::move(devices), std::move(subscription));
}

boost::asio::awaitable<void> NearbyDevicesService::listenMulticast(
    AsyncStreamPtr<Device> devices, std::shared_ptr<Subscription> subscription) {
  while (auto device = co_await devices->next()) {
    // reached is false, as a datagram alone does not show the address is real; the device is
    // copied because it is logged afterwards.
    co_await registerDevice(*device, false);
    _discoveryLog.addLog(DiscoveryLogger::deviceLine("[DISCOVER/UDP] ", *device));
  }
  // Ends the subscription once the stream reports its end.
  subscription->reset();
}

FingerprintVerifier pinnedInfoVerifier(std::function<std::shared_ptr<const HttpClient>()> client) {
  return [client = std::move(client)](const Device& device) -> boost::asio::awaitable<bool> {
    // Without HTTPS, a fingerprint or a client source nothing can be proven, so false comes back
    // with no request.
    if (!device.https || device.fingerprint.empty() || !client) co_return false;
    auto http = client();
    if (!http) co_return false;
    HttpClientRequest request;
    request.method = HttpMethod::get;
    request.url = peer_urls::infoProbe(device.ip, device.port, true);
    // The client is asked to accept only a certificate with this fingerprint.
    request.expectedFingerprint = device.fingerprint;
    bool proven = false;
    try {
      auto exchange = http->send(std::move(request));
      const HttpClientResponse response = co_await std::move(exchange);
      // Any answer proves it: the TLS layer refused the connection unless the certificate matched.
      proven = response.status > 0;
    } catch (const std::exception&) {
      proven = false;
    }
    co_return proven;
  };
}

}  // namespace kestrow
