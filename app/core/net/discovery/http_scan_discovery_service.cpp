/*
 * Runs subnet and favourite scans in the scan worker. getStream and getFavoriteStream turn each
 * address into a probe task for a TaskRunner with at most maxProbesInFlight tasks running at once.
 * devicesOf relays the runner's results into a fresh stream, dropping empty ones, and closes that
 * stream when the runner's results end. Subnet runners are kept per interface address, so a
 * repeated scan of that address stops the earlier one.
 */
#include "core/net/discovery/http_scan_discovery_service.h"

#include "core/net/discovery/http_target_discovery_service.h"
#include "core/net/discovery/isolate_container.h"
#include "core/runtime/logger.h"

namespace kestrow {

std::vector<std::string> subnetAddresses(const std::string& ownAddress) {
  std::size_t dot = std::string::npos;
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    dot = ownAddress.find('.', from);
    if (dot == std::string::npos) return {};
    from = dot + 1;
  }
  const std::string prefix = ownAddress.substr(0, dot);
  std::vector<std::string> result;
  result.reserve(255);
  // Up to 256 candidates are built; the own address is skipped when it matches one of them
  // exactly.
  for (int last = 0; last <= 255; ++last) {
    std::string address = prefix + "." + std::to_string(last);
    if (address != ownAddress) result.push_back(std::move(address));
  }
  return result;
}

AsyncStreamPtr<Device> HttpScanDiscoveryService::getStream(const std::string& networkInterface,
                                                           std::int64_t port, bool https) {
  // Favourite scans are never stored here, so no later scan stops them.
  if (auto it = _runners.find(networkInterface); it != _runners.end()) it->second->stop();
  std::vector<Runner::TaskFn> tasks;
  for (const auto& address : subnetAddresses(networkInterface)) {
    tasks.push_back([this, address, port, https] { return doRequest(address, port, https); });
  }
  // Replaces the map entry, so only the newest runner of an interface can be stopped.
  auto runner = Runner::create(_ref.executor(), maxProbesInFlight, std::move(tasks));
  _runners[networkInterface] = runner;
  return devicesOf(runner);
}

AsyncStreamPtr<Device> HttpScanDiscoveryService::getFavoriteStream(
    const std::vector<std::pair<std::string, std::int64_t>>& favorites, bool https) {
  std::vector<Runner::TaskFn> tasks;
  // Copied by name: clang 14 cannot capture structured bindings.
  for (const auto& favorite : favorites) {
    tasks.push_back([this, address = favorite.first, port = favorite.second, https] {
      return doRequest(address, port, https);
    });
  }
  return devicesOf(Runner::create(_ref.executor(), maxProbesInFlight, std::move(tasks)));
}

boost::asio::awaitable<std::optional<Device>> HttpScanDiscoveryService::doRequest(std::string ip,
                                                                                  std::int64_t port,
                                                                                  bool https) {
  const Logger& logger = Logger::named("HttpScanDiscovery");
  logger.fine("Requesting " + ip);
  const auto service = _ref.httpTargetDiscovery();
  // With a null error printer, each unanswered address of a scan goes unlogged.
  auto probe = service.discover(ip, port, https, nullptr);
  auto device = co_await std::move(probe);
  if (device) {
    logger.info("[DISCOVER/TCP] " + device->alias + " (" + device->ip +
                ", model: " + device->deviceModel.value_or("null") + ")");
  }
  co_return device;
}

AsyncStreamPtr<Device> HttpScanDiscoveryService::devicesOf(const std::shared_ptr<Runner>& runner) {
  auto devices = std::make_shared<AsyncStream<Device>>(_ref.executor());
  spawnDetached(
      _ref.executor(),
      [results = runner->stream(), devices]() -> boost::asio::awaitable<void> {
        while (auto result = co_await results->next()) {
          // An empty result means that no device answered at that address.
          if (*result) devices->add(**result);
        }
        // Closing after the results end makes the consumer's next() yield nothing, which ends the
        // worker's send loop.
        devices->close();
      },
      "HttpScanDiscovery");
  return devices;
}

}  // namespace kestrow
