/*
 * Keeps the Wi-Fi address and the chosen local address in its state, and refreshes the nearby
 * devices whenever the chosen address is set. A refresh copies the devices the nearby service
 * knows, clears them from it, asks each one for its info in turn through askInfo, registers again
 * only those that answered, and then starts a legacy scan of the chosen address's subnet.
 * `_attached` is checked before the refresh begins and after every await, so a refresh stops at
 * its next step once detach has been called. The spawned refresh's completion handler holds a
 * shared pointer, which keeps the controller alive until the refresh ends.
 */
#include "core/features/chat/get_ip_controller.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/model/bounded_json.h"
#include "core/model/device_conversions.h"
#include "core/net/discovery/peer_urls.h"
#include "core/net/http/http_client.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& getIpControllerLogger() {
  return Logger::named("GetIpController");
}

// A device description is a few hundred bytes; a larger answer is not from a peer of this system.
constexpr std::size_t maxInfoBody = 64 * 1024;

// The device as it answers now, keeping the address, port and scheme it was reached at; none when
// it does not answer well.
boost::asio::awaitable<std::optional<Device>> askInfo(std::shared_ptr<const HttpClient> client, Device old,
                                                      std::string fingerprint) {
  try {
    HttpClientRequest request;
    request.method = HttpMethod::get;
    // The URL keeps the old address, port and scheme, and this device's own fingerprint goes along
    // as a query parameter.
    request.url = peer_urls::infoProbe(old.ip, old.port, old.https) + "?fingerprint=" + fingerprint;
    // The certificate is pinned only over HTTPS with a fingerprint already known; otherwise the
    // request is not pinned.
    if (!old.fingerprint.empty() && old.https) request.expectedFingerprint = old.fingerprint;
    auto send = client->send(std::move(request));
    const HttpClientResponse answer = co_await std::move(send);
    // A failed status or a body over 64 KiB gives none before any parsing is tried.
    if (!answer.ok() || answer.body.size() > maxInfoBody) co_return std::nullopt;
    const Json body = readBoundedJson(answer.body);
    if (!body.is_object()) co_return std::nullopt;
    // toDevice gets the old address, port and scheme, so the fresh device keeps how it was reached
    // rather than what it reports.
    co_return toDevice(fromJson<InfoDto>(body), old.ip, old.port, old.https);
  } catch (const std::exception&) {
    // Any failure, whether network or decoding, gives none, so one bad device does not end the
    // loop in refreshDevice.
    co_return std::nullopt;
  }
}

}  // namespace

GetIpController::GetIpController(GetIpDeps deps) : _deps(std::move(deps)) {}

void GetIpController::updateWifiIp(const std::string& wifiIp) {
  update([&](GetIpState& s) { s.wifiIp = wifiIp; });
}

void GetIpController::updateCurrentIp(const std::vector<std::string>& localIps) {
  const std::string& current = state()->currentIp;
  if (!current.empty() && std::find(localIps.begin(), localIps.end(), current) != localIps.end()) return;
  // An empty list still sets an empty address and starts a refresh, which then forgets and re-asks
  // the devices but scans nothing.
  updateIp(localIps.empty() ? std::string() : localIps.front());
}

void GetIpController::updateIp(const std::string& ip) {
  update([&](GetIpState& s) { s.currentIp = ip; });
  // After detach the address is still stored, but no refresh starts.
  if (!_attached) return;
  // The refresh holds the controller; `detach` stops it when the rest goes away.
  boost::asio::co_spawn(_deps.executor, refreshDevice(ip),
                        [self = shared_from_this()](std::exception_ptr error) {
                          if (!error) return;
                          try {
                            std::rethrow_exception(error);
                          } catch (const std::exception& e) {
                            getIpControllerLogger().warning("Refreshing the devices failed", e.what());
                          }
                        });
}

boost::asio::awaitable<void> GetIpController::refreshDevice(std::string address) {
  NearbyDevicesService* nearby = _attached ? _deps.nearby() : nullptr;
  if (!nearby) co_return;
  std::vector<Device> known;
  // The devices are copied first because the clear dispatched next empties the service's map.
  for (const auto& [ip, device] : nearby->state()->devices) known.push_back(device);
  nearby->dispatch(ClearFoundDevicesAction{});
  const std::string fingerprint = _deps.ownFingerprint();
  const auto client = _deps.clients()->discoveryClient;
  for (auto& old : known) {
    auto ask = askInfo(client, std::move(old), fingerprint);
    std::optional<Device> fresh = co_await std::move(ask);
    if (!_attached) co_return;
    // A device that did not answer stays forgotten, since the list was already cleared.
    if (!fresh) continue;
    getIpControllerLogger().info("refreshDevice --- newDevice = " + toJson(*fresh).dump());
    auto registered = nearby->dispatch(RegisterDeviceAction{std::move(*fresh)});
    co_await std::move(registered);
    if (!_attached) co_return;
  }
  // Without an address there is no subnet to scan.
  if (address.empty()) co_return;
  // The scan uses the port and scheme set in the settings when it starts.
  const auto settings = _deps.settings.state();
  auto scan = nearby->dispatch(StartLegacyScan{settings->port, std::move(address), settings->https});
  co_await std::move(scan);
}

}  // namespace kestrow
