/*
 * Holds one discovery worker's executor, environment and synced state, and hands out its services
 * on request. The scan and multicast services are built on first use and then reused for the life
 * of the container. The target-probe service is built fresh on each call from the current client
 * and fingerprint.
 */
#include "core/net/discovery/isolate_container.h"

#include "core/net/discovery/http_scan_discovery_service.h"
#include "core/net/discovery/http_target_discovery_service.h"
#include "core/net/discovery/multicast_service.h"

namespace kestrow {

IsolateContainer::IsolateContainer(boost::asio::any_io_executor executor, DiscoveryEnvironment environment,
                                   SyncState initial)
    : _executor(std::move(executor)), _environment(std::move(environment)), _sync(std::move(initial)) {}

IsolateContainer::~IsolateContainer() = default;

std::shared_ptr<DiscoveryClient> IsolateContainer::discoveryClient() {
  const SyncState& state = syncState();
  // Without a factory there is never a client, and every caller gets null.
  if (!_environment.clientFactory) return nullptr;
  // A new client is made on first use, or when the state's identity or time-out differs from the
  // pair the cached one was built with; for example, a time-out going from 500 to 1000 gives a new
  // client, while any holder of the old pointer keeps the old one.
  if (!_client || _clientIdentity != state.securityContext || _clientTimeout != state.discoveryTimeout) {
    _clientIdentity = state.securityContext;
    _clientTimeout = state.discoveryTimeout;
    _client =
        _environment.clientFactory(_executor, _clientIdentity, std::chrono::milliseconds(_clientTimeout));
  }
  return _client;
}

HttpTargetDiscoveryService IsolateContainer::httpTargetDiscovery() {
  return HttpTargetDiscoveryService(discoveryClient(), syncState().fingerprint());
}

HttpScanDiscoveryService& IsolateContainer::httpScanDiscovery() {
  if (!_scan) _scan = std::make_unique<HttpScanDiscoveryService>(*this);
  return *_scan;
}

MulticastService& IsolateContainer::multicastDiscovery() {
  if (!_multicast) _multicast = std::make_unique<MulticastService>(*this);
  return *_multicast;
}

}  // namespace kestrow
