#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <memory>

#include "core/net/discovery/discovery_environment.h"
#include "core/net/discovery/sync_service.h"

namespace kestrow {

class HttpTargetDiscoveryService;
class HttpScanDiscoveryService;
class MulticastService;

// One worker's own state and services. Lives on that worker only and ends with it.
class IsolateContainer {
 public:
  IsolateContainer(boost::asio::any_io_executor executor, DiscoveryEnvironment environment,
                   SyncState initial);
  ~IsolateContainer();
  IsolateContainer(const IsolateContainer&) = delete;
  IsolateContainer& operator=(const IsolateContainer&) = delete;

  boost::asio::any_io_executor executor() const { return _executor; }
  const DiscoveryEnvironment& environment() const { return _environment; }
  SyncService& sync() { return _sync; }
  const SyncState& syncState() const { return *_sync.state(); }

  // The worker's HTTP client; built again only when the identity or the discovery time-out changes.
  std::shared_ptr<DiscoveryClient> discoveryClient();
  // The probe service for the current client and fingerprint.
  HttpTargetDiscoveryService httpTargetDiscovery();
  HttpScanDiscoveryService& httpScanDiscovery();
  MulticastService& multicastDiscovery();

 private:
  boost::asio::any_io_executor _executor;
  DiscoveryEnvironment _environment;
  SyncService _sync;
  std::shared_ptr<DiscoveryClient> _client;
  StoredSecurityContext _clientIdentity;
  std::int64_t _clientTimeout = -1;
  std::unique_ptr<HttpScanDiscoveryService> _scan;
  std::unique_ptr<MulticastService> _multicast;
};

}  // namespace kestrow
