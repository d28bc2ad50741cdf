#include "core/composition/discovery_feature.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& discoveryFeatureLog() {
  return Logger::named("DiscoveryFeature");
}

}  // namespace

DiscoveryFeature::~DiscoveryFeature() {
  // A connection may hold the server's routes a little longer: they touch nothing of ours then.
  if (_routes) _routes->detach();
}

boost::asio::awaitable<void> DiscoveryFeature::start(std::optional<std::string> wifiIp) {
  auto& network = _deps.network;
  network.localIps().init();
  auto sync = initialSyncState(network.deviceUuid(), *network.identity().state(),
                               *network.deviceInfo().state(), *_deps.settings.state(), std::move(wifiIp));
  _isolates = std::make_unique<IsolateController>(_deps.executor, DiscoveryEnvironment{},
                                                  ParentIsolateState::initial(std::move(sync)));
  // Named: g++ 12 destroys the temporaries of a co_await expression twice when it throws.
  IsolateSetupAction setup;
  co_await _isolates->dispatch(setup);
  // From now on every change of what the workers announce reaches them.
  _syncHooks = std::make_unique<IsolateSyncHooks>(*_isolates, _deps.settings, network.deviceInfo(),
                                                  network.identity(), network.server());
  _nearby = std::make_unique<NearbyDevicesService>(
      _deps.executor, *_isolates, _deps.favorites, network.discoveryLog(),
      // A favourite is renamed only for a peer that proves its fingerprint over pinned HTTPS.
      pinnedInfoVerifier([&network] { return network.clients()->discoveryClient; }));
  _routes = std::make_shared<ReceiveDiscoveryRoutes>(ReceiveDiscoveryDependencies{
      .server = &network.server(),
      .nearby = _nearby.get(),
      .discoveryLog = &network.discoveryLog(),
      .pairing = &network.pairing(),
      .confirm = &_deps.confirm,
      .flow = &_deps.flow,
      .effects = &_deps.effects,
      .ownDevice = &network.ownDevice(),
      .executor = _deps.executor,
      .deviceUuid = [&network] { return network.deviceUuid(); },
      .deviceInfo = [&network] { return *network.deviceInfo().state(); },
      .clients = [&network] { return network.clients(); },
      .translations = [&locales = _deps.locales] { return locales.currentTranslations(); },
      .receivePin = _deps.receivePin,
  });
  network.server().addRouteInstaller(ReceiveDiscoveryRoutes::installer(_routes));
}

void DiscoveryFeature::startMulticastListener() {
  if (!_nearby) {
    discoveryFeatureLog().warning("Starting multicast listener failed: ",
                                  "the discovery workers are not running");
    return;
  }
  boost::asio::co_spawn(
      _deps.executor,
      [this]() -> boost::asio::awaitable<void> {
        try {
          StartMulticastListener listen;
          co_await _nearby->dispatch(listen);
        } catch (const std::exception& e) {
          discoveryFeatureLog().warning("Starting multicast listener failed: ", e.what());
        }
      },
      boost::asio::detached);
}

void DiscoveryFeature::dispose() {
  if (_isolates) _isolates->dispatch(IsolateDisposeAction{});
}

}  // namespace kestrow
