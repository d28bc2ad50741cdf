/*
 * Builds the discovery, transfer and heartbeat clients from the stored identity and the discovery
 * time-out setting. The provider builds the collection once, then again on each notifier call, but
 * only when the identity or the time-out differs from the last build.
 */
#include "core/net/http/http_client_collection.h"

#include <algorithm>

#include "core/net/http/security_service.h"

namespace kestrow {

std::chrono::milliseconds HttpClientCollection::discoveryDeadline(
    std::chrono::milliseconds discoveryTimeout) {
  // For example, 300 ms gives 1200 ms, raised to 2 s; 1 s gives 4 s.
  return std::max<std::chrono::milliseconds>(discoveryTimeout * 4, std::chrono::seconds(2));
}

HttpClientCollection HttpClientCollection::build(const StoredSecurityContext& identity,
                                                 std::int64_t discoveryTimeoutMillis,
                                                 std::shared_ptr<HttpInterceptor> transferLog) {
  const auto credentials = toTlsCredentials(identity);
  // A zero or negative setting becomes 1 ms.
  const std::chrono::milliseconds discoveryTimeout(std::max<std::int64_t>(discoveryTimeoutMillis, 1));
  HttpClientCollection collection;
  collection.discoveryClient =
      createHttpClient(discoveryTimeout, credentials, nullptr, discoveryDeadline(discoveryTimeout));
  // Only the transfer client is logged, and it has no overall deadline.
  collection.transferClient = createHttpClient(transferTimeout, credentials, std::move(transferLog));
  collection.heartbeatClient = createHttpClient(heartbeatTimeout, credentials, nullptr, heartbeatDeadline);
  return collection;
}

HttpClientProvider::HttpClientProvider(Notifier<StoredSecurityContext>& security,
                                       Notifier<SettingsState>& settings,
                                       std::shared_ptr<HttpInterceptor> transferLog)
    : _security(security), _settings(settings), _transferLog(std::move(transferLog)) {
  rebuild();
  _securitySubscription = _security.subscribe([this](const auto&) { rebuild(); });
  _settingsSubscription = _settings.subscribe([this](const auto&) { rebuild(); });
}

void HttpClientProvider::rebuild() {
  const auto& identity = *_security.state();
  const auto timeout = _settings.state()->discoveryTimeout;
  // On the first call `_collection` is null, so a collection is always built.
  if (_collection && identity == _builtIdentity && timeout == _builtTimeout) return;
  // Callers still holding the previous collection keep it alive.
  _collection = std::make_shared<const HttpClientCollection>(
      HttpClientCollection::build(identity, timeout, _transferLog));
  _builtIdentity = identity;
  _builtTimeout = timeout;
}

}  // namespace kestrow
