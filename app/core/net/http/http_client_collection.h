#pragma once

#include <chrono>
#include <memory>

#include "core/model/stored_security_context.h"
#include "core/net/http/http_client.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The three clients every caller sends through. Read it when sending; keep no client across sends.
struct HttpClientCollection {
  // Short requests to peers: connect and send within the discovery time-out, the whole exchange
  // within discoveryDeadline.
  std::shared_ptr<const HttpClient> discoveryClient;
  // Offers and uploads: waits as long as a transfer takes; logged (with credentials masked).
  std::shared_ptr<const HttpClient> transferClient;
  // Heartbeats and the pairing-code request: 1 s to connect and send, 3 s for the whole exchange.
  std::shared_ptr<const HttpClient> heartbeatClient;

  static constexpr std::chrono::seconds transferTimeout{2'592'000};  // 30 days
  static constexpr std::chrono::seconds heartbeatTimeout{1};
  static constexpr std::chrono::seconds heartbeatDeadline{3};
  // A peer that accepts and never answers must not hold a scan for ever: four times the connect
  // time-out, at least 2 s.
  static std::chrono::milliseconds discoveryDeadline(std::chrono::milliseconds discoveryTimeout);

  static HttpClientCollection build(const StoredSecurityContext& identity,
                                    std::int64_t discoveryTimeoutMillis,
                                    std::shared_ptr<HttpInterceptor> transferLog);
};

// Builds the collection from the identity and the discovery time-out setting, and builds it again
// when either changes (other settings leave it alone). Requests under way keep their clients.
class HttpClientProvider {
 public:
  HttpClientProvider(Notifier<StoredSecurityContext>& security, Notifier<SettingsState>& settings,
                     std::shared_ptr<HttpInterceptor> transferLog);

  std::shared_ptr<const HttpClientCollection> collection() const { return _collection; }

 private:
  void rebuild();

  Notifier<StoredSecurityContext>& _security;
  Notifier<SettingsState>& _settings;
  std::shared_ptr<HttpInterceptor> _transferLog;
  std::shared_ptr<const HttpClientCollection> _collection;
  StoredSecurityContext _builtIdentity;
  std::int64_t _builtTimeout = -1;
  Subscription _securitySubscription;
  Subscription _settingsSubscription;
};

}  // namespace kestrow
