#include "core/net/discovery/nearby_devices_service.h"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/net/discovery/peer_urls.h"
#include "core/net/http/http_client.h"
#include "core/runtime/await.h"
#include "core/runtime/logger.h"
#include "core/util/url.h"

namespace kestrow {

namespace {

boost::asio::awaitable<void> nothingToDo() {
  co_return;
}

boost::asio::awaitable<void> oneTurn(boost::asio::any_io_executor executor) {
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
}

}  // namespace

NearbyDevicesService::NearbyDevicesService(boost::asio::any_io_executor executor, IsolateController& isolates,
                                           FavoritesService& favorites, DiscoveryLogger& discoveryLog,
                                           FingerprintVerifier verifyFingerprint)
    : _executor(std::move(executor)),
      _isolates(isolates),
      _favorites(favorites),
      _discoveryLog(discoveryLog),
      _verifyFingerprint(std::move(verifyFingerprint)) {}

boost::asio::awaitable<void> NearbyDevicesService::dispatch(RegisterDeviceAction action) {
  return registerDevice(std::move(action.device));
}

boost::asio::awaitable<void> NearbyDevicesService::registerDevice(Device device) {
  // The coroutine starts later than this call: the flag is taken now, while the service is there.
  return registerWhileAlive(aliveFlag(), std::move(device));
}

boost::asio::awaitable<void> NearbyDevicesService::registerWhileAlive(std::shared_ptr<const bool> alive,
                                                                      Device device) {
  // The service may go (the program closing) before this starts or while it waits: nothing is
  // touched after that.
  if (!*alive) co_return;
  const auto favorites = _favorites.state();
  const FavoriteDevice* match = nullptr;
  for (const auto& favorite : *favorites) {
    if (!device.fingerprint.empty() && favorite.fingerprint == device.fingerprint) {
      match = &favorite;
      break;
    }
  }
  if (match != nullptr && !match->customAlias && match->alias != device.alias && _verifyFingerprint) {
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
  if (state()->devices.size() >= maxDevices && !state()->devices.contains(device.ip)) {
    Logger::named("NearbyDevices").warning("Too many devices known; not adding " + device.ip);
    co_return;
  }
  update([&](NearbyDevicesState& next) {
    if (const Device* held = next.devices.find(device.ip);
        held != nullptr && device.scanTime < held->scanTime) {
      device.scanTime = held->scanTime;  // a pairing's time survives a later sighting
    }
    next.devices.insertOrAssign(device.ip, device);
  });
}

void NearbyDevicesService::dispatch(const ClearFoundDevicesAction&) {
  update([](NearbyDevicesState& next) { next.devices.clear(); });
}

void NearbyDevicesService::dispatch(const SetRunningIpsAction& action) {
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
  for (const auto& favorite : action.favorites) pairs.emplace_back(favorite.ip, favorite.port);
  // Fails here, before the mark is set, when the workers are not up.
  auto devices = _isolates.dispatch(IsolateFavoriteHttpDiscoveryAction{std::move(pairs), action.https});
  dispatch(SetRunningFavoriteScanAction{});
  return finishFavoriteScan(std::move(devices));
}

boost::asio::awaitable<void> NearbyDevicesService::finishFavoriteScan(AsyncStreamPtr<Device> devices) {
  KESTROW_AWAIT(registerStream(devices, "[DISCOVER/TCP] "));
  update([](NearbyDevicesState& next) { next.runningFavoriteScan = false; });
}

boost::asio::awaitable<void> NearbyDevicesService::dispatch(StartLegacyScan action) {
  if (state()->runningIps.count(action.localIp)) {
    // That subnet is being scanned already.
    return oneTurn(_executor);
  }
  // Checked before the mark is set: without workers this throws and nothing stays marked.
  if (!_isolates.state()->httpScanDiscovery) throw IsolateStateError("httpScanDiscovery is not initialized");
  auto ips = state()->runningIps;
  ips.insert(action.localIp);
  dispatch(SetRunningIpsAction{std::move(ips)});
  auto devices =
      _isolates.dispatch(IsolateInterfaceHttpDiscoveryAction{action.localIp, action.port, action.https});
  return finishLegacyScan(std::move(devices), action.localIp);
}

boost::asio::awaitable<void> NearbyDevicesService::finishLegacyScan(AsyncStreamPtr<Device> devices,
                                                                    std::string localIp) {
  KESTROW_AWAIT(registerStream(devices, "[DISCOVER/TCP] "));
  update([&](NearbyDevicesState& next) { next.runningIps.erase(localIp); });
}

boost::asio::awaitable<void> NearbyDevicesService::registerStream(AsyncStreamPtr<Device> devices,
                                                                  std::string prefix) {
  while (auto device = co_await devices->next()) {
    _discoveryLog.addLog(DiscoveryLogger::deviceLine(prefix, *device));
    co_await registerDevice(std::move(*device));
  }
}

boost::asio::awaitable<void> NearbyDevicesService::dispatch(const StartMulticastListener&) {
  const auto current = _isolates.state();
  if (!current->multicastDiscovery) throw IsolateStateError("multicastDiscovery is not initialized");
  auto devices = std::make_shared<AsyncStream<Device>>(_executor);
  auto subscription =
      std::make_shared<Subscription>(current->multicastDiscovery->receiveFromIsolate->subscribe(
          [devices](const Device& device) { devices->add(device); }));
  return listenMulticast(std::move(devices), std::move(subscription));
}

boost::asio::awaitable<void> NearbyDevicesService::listenMulticast(
    AsyncStreamPtr<Device> devices, std::shared_ptr<Subscription> subscription) {
  while (auto device = co_await devices->next()) {
    co_await registerDevice(*device);
    _discoveryLog.addLog(DiscoveryLogger::deviceLine("[DISCOVER/UDP] ", *device));
  }
  subscription->reset();
}

FingerprintVerifier pinnedInfoVerifier(std::function<std::shared_ptr<const HttpClient>()> client) {
  return [client = std::move(client)](const Device& device) -> boost::asio::awaitable<bool> {
    if (!device.https || device.fingerprint.empty() || !client) co_return false;
    auto http = client();
    if (!http) co_return false;
    HttpClientRequest request;
    request.method = HttpMethod::get;
    request.url = peer_urls::infoProbe(device.ip, device.port, true);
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
