#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <string>

#include "core/model/device_info_result.h"
#include "core/model/stored_security_context.h"
#include "core/net/discovery/discovery_logger.h"
#include "core/net/discovery/local_ip_service.h"
#include "core/net/discovery/network_interfaces.h"
#include "core/net/discovery/own_device_provider.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/http/http_logs_service.h"
#include "core/net/server/pairing_gate.h"
#include "core/net/server/server_service.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_service.h"
#include "core/runtime/notifier.h"
#include "core/runtime/subscription.h"

namespace kestrow {

struct NetworkOptions {
  // Every interface in the app; tests and benchmarks listen on loopback only.
  std::string bindAddress = "0.0.0.0";
  ServerOptions server;
  // The addresses this device announces; none reads the system's interfaces.
  std::shared_ptr<NetworkInterfaceReader> interfaces;
};

// What every networking feature stands on: the device's identity and clients, its local addresses,
// the transfer server (without routes: each feature installs its own), the own device as peers see
// it, the pairing gate and the logs. Lives on the core loop.
class NetworkFeature {
 public:
  NetworkFeature(boost::asio::any_io_executor executor, SettingsService& settings,
                 PersistenceService& persistence, std::string deviceUuid, NetworkOptions options = {});
  ~NetworkFeature();
  NetworkFeature(const NetworkFeature&) = delete;
  NetworkFeature& operator=(const NetworkFeature&) = delete;

  const std::string& deviceUuid() const { return _deviceUuid; }
  Notifier<StoredSecurityContext>& identity() { return _identity; }
  Notifier<DeviceInfoResult>& deviceInfo() { return _deviceInfo; }
  std::shared_ptr<const HttpClientCollection> clients() const { return _clients->collection(); }
  HttpLogsService& httpLogs() { return _httpLogs; }
  LocalIpService& localIps() { return *_localIps; }
  // Where the local addresses are read from.
  NetworkInterfaceReader& interfaces() { return *_interfaces; }
  ServerService& server() { return *_server; }
  OwnDeviceProvider& ownDevice() { return *_ownDevice; }
  PairingGate& pairing() { return _pairing; }
  DiscoveryLogger& discoveryLog() { return _discoveryLog; }

 private:
  std::string _deviceUuid;
  Notifier<StoredSecurityContext> _identity;
  Notifier<DeviceInfoResult> _deviceInfo;
  HttpLogsService _httpLogs;
  std::unique_ptr<HttpClientProvider> _clients;
  std::shared_ptr<NetworkInterfaceReader> _interfaces;
  std::unique_ptr<LocalIpService> _localIps;
  std::unique_ptr<ServerService> _server;
  std::unique_ptr<OwnDeviceProvider> _ownDevice;
  PairingGate _pairing;
  DiscoveryLogger _discoveryLog;
  Subscription _settingsSubscription;
};

}  // namespace kestrow
