#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/device.h"
#include "core/model/stored_security_context.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/net/server/server_service.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/notifier.h"

namespace kestrow::testing {

// What a test server differs in; the defaults are a plain-HTTP server on 127.0.0.1 and a port the
// system picks, with the run's shared identity.
struct TestServerOptions {
  std::string alias = "Quiet Fox";
  bool https = false;
  std::int64_t port = 0;
  std::string showToken = "show-token";
  // None: the run's shared test identity.
  std::optional<StoredSecurityContext> identity;
  // The time-out of the server's own clients (heartbeats, probes).
  std::int64_t clientTimeoutMs = 1000;
  // None: the settings' default.
  std::optional<std::int64_t> discoveryTimeout;
  // False: the server has no clients (a server that never calls out).
  bool withClients = true;
  std::string bindAddress = "127.0.0.1";
  std::string randomAlias = "Random Plum";
  // None: the device announces 127.0.0.1.
  std::function<std::vector<std::string>()> localIps;
  // None: an empty device.
  std::function<Device()> ownDevice;
  ServerOptions server;
};

// The transfer server as the app runs it (`ServerService` with its settings, identity and clients),
// built around a running core loop, for the tests and benchmarks that stand a server up without the
// rest of the app. Routes are added before `start`; the server is stopped and destroyed on the loop.
class TestServer {
 public:
  TestServer(CoreLoop& loop, TestServerOptions options = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  ServerService& service() { return *_service; }
  Notifier<SettingsState>& settings() { return _settings; }
  const StoredSecurityContext& identity() const { return _identity; }
  std::shared_ptr<const HttpClientCollection> clients() const { return _clients; }

  // The peer routes of discovery on this server; `deps` names the rest (the server and the clients
  // are this server's).
  std::shared_ptr<ReceiveDiscoveryRoutes> addDiscoveryRoutes(ReceiveDiscoveryDependencies deps);

  // Starts it from its settings on the loop; the port it listens on.
  int start();
  // Stops it on the loop (nothing when it is not running).
  void stop();

 private:
  CoreLoop& _loop;
  StoredSecurityContext _identity;
  Notifier<SettingsState> _settings;
  std::shared_ptr<const HttpClientCollection> _clients;
  std::unique_ptr<ServerService> _service;
  std::vector<std::shared_ptr<ReceiveDiscoveryRoutes>> _routes;
};

}  // namespace kestrow::testing
