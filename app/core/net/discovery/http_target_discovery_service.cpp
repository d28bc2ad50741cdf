/*
 * Probes one peer's info route with the own fingerprint as a query parameter. It checks the
 * answer's size and that its body is a JSON object, then converts the body to a Device, passing
 * along the address, port and scheme that were probed. Every failure is caught, reported with the
 * URL through onError, and turned into an empty result.
 */
#include "core/net/discovery/http_target_discovery_service.h"

#include "core/model/bounded_json.h"
#include "core/model/device_conversions.h"
#include "core/net/discovery/peer_urls.h"
#include "core/runtime/logger.h"

namespace kestrow {

// A device description is a few hundred bytes; a larger answer is not from a peer of this system.
constexpr std::size_t maxInfoBody = 64 * 1024;

boost::asio::awaitable<std::optional<Device>> HttpTargetDiscoveryService::discover(
    std::string ip, std::int64_t port, bool https, ErrorPrinter onError) const {
  const std::string url = peer_urls::infoProbe(ip, port, https);
  std::string failure;
  try {
    // A missing client counts as one more failure and takes the same error path.
    if (!_client) throw DiscoveryHttpError("no HTTP client");
    std::vector<std::pair<std::string, std::string>> query;
    query.emplace_back("fingerprint", _fingerprint);
    auto request = _client->get(url, std::move(query));
    const DiscoveryResponse response = co_await std::move(request);
    // The size is checked before parsing, so an oversized answer is never parsed.
    if (response.body.size() > maxInfoBody) throw std::runtime_error("answer too large");
    const Json body = readBoundedJson(response.body);
    if (!body.is_object()) throw DecodeError("InfoDto must be a JSON object");
    co_return toDevice(fromJson<InfoDto>(body), ip, port, https);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // A null printer skips the report; scans pass null to stay quiet.
  if (onError) onError(url, failure);
  co_return std::nullopt;
}

void HttpTargetDiscoveryService::defaultErrorPrinter(const std::string& url, const std::string& error) {
  Logger::named("TargetedDiscovery").warning(url + ": " + error);
}

}  // namespace kestrow
