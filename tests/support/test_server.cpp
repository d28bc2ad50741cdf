/*
 * Builds a ServerService for tests from TestServerOptions. It wires in the settings, the identity,
 * the clients and network callbacks that read the TestServer's own members. Start and stop run on
 * the loop thread through callSync. The destructor detaches discovery routes, then stops and
 * destroys the service. It does this on the loop when the loop runs on another thread, and
 * directly otherwise.
 */
#include "support/test_server.h"

#include <boost/asio/io_context.hpp>

#include "support/test_identity.h"

namespace kestrow::testing {
namespace {

SettingsState initialSettings(const TestServerOptions& options) {
  SettingsState settings;
  settings.alias = options.alias;
  settings.https = options.https;
  settings.port = options.port;
  settings.showToken = options.showToken;
  if (options.discoveryTimeout) settings.discoveryTimeout = *options.discoveryTimeout;
  return settings;
}

}  // namespace

TestServer::TestServer(CoreLoop& loop, TestServerOptions options)
    : _loop(loop),
      _identity(options.identity ? *options.identity : sharedIdentity().context),
      _settings(initialSettings(options)) {
  if (options.withClients) {
    _clients = std::make_shared<const HttpClientCollection>(
        HttpClientCollection::build(_identity, options.clientTimeoutMs, nullptr));
  }
  ServerServiceDependencies deps;
  deps.executor = loop.context().get_executor();
  deps.settings = &_settings;
  // These callbacks capture this, so the service must not outlive the TestServer; the destructor
  // resets it before the members go.
  deps.identity = [this] { return _identity; };
  deps.randomAlias = [alias = options.randomAlias] { return alias; };
  deps.clients = [this] { return _clients; };
  deps.localIps =
      options.localIps ? std::move(options.localIps) : [] { return std::vector<std::string>{"127.0.0.1"}; };
  deps.ownDevice = options.ownDevice ? std::move(options.ownDevice) : [] { return Device{}; };
  deps.bindAddress = std::move(options.bindAddress);
  deps.serverOptions = options.server;
  _service = std::make_unique<ServerService>(std::move(deps));
}

TestServer::~TestServer() {
  auto finish = [&] {
    // A connection may hold the routes a little longer: they touch nothing of the test's then.
    for (auto& routes : _routes) routes->detach();
    _service->stopServer();
    _service.reset();
  };
  // When the loop is stopped, or this already runs on the loop thread, the teardown runs directly
  // rather than through callSync.
  if (_loop.running() && !_loop.isLoopThread()) {
    _loop.callSync(finish);
  } else {
    finish();
  }
}

std::shared_ptr<ReceiveDiscoveryRoutes> TestServer::addDiscoveryRoutes(ReceiveDiscoveryDependencies deps) {
  deps.server = _service.get();
  deps.clients = [this] { return _clients; };
  auto routes = std::make_shared<ReceiveDiscoveryRoutes>(std::move(deps));
  _service->addRouteInstaller(ReceiveDiscoveryRoutes::installer(routes));
  // The routes are kept so the destructor can detach them before the service stops.
  _routes.push_back(routes);
  return routes;
}

int TestServer::start() {
  return _loop.callSync([&] {
    auto started = _service->startServerFromSettings();
    // Already running: the port it runs on.
    return static_cast<int>(started ? started->port : _service->state()->value().port);
  });
}

void TestServer::stop() {
  _loop.callSync([&] { _service->stopServer(); });
}

}  // namespace kestrow::testing
