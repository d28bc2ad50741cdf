#include "core/shell/network_core.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/runtime/logger.h"
#include "core/shell/app_core.h"

namespace kestrow {
namespace {

const Logger& log() {
  return Logger::named("NetworkCore");
}

DeviceInfoResult deviceInfoFrom(const SettingsState& settings) {
  return effectiveDeviceInfo(detectDeviceInfo(), settings.deviceType, settings.deviceModel);
}

}  // namespace

NetworkCore::NetworkCore(AppCore& core)
    : _core(core),
      _security(core.persistence().getSecurityContext()),
      _deviceInfo(deviceInfoFrom(*core.settings().state())) {
  auto executor = core.loop().context().get_executor();
  auto& settings = core.settings();
  _clients = std::make_unique<HttpClientProvider>(_security, settings, _httpLogs.writer());
  _localIps = std::make_unique<LocalIpService>(executor, std::make_shared<SystemNetworkInterfaceReader>());

  ServerServiceDependencies deps;
  deps.executor = executor;
  deps.settings = &settings;
  deps.identity = [this] { return *_security.state(); };
  deps.randomAlias = [&core] { return core.persistence().generateRandomAlias(); };
  deps.clients = [this] { return _clients->collection(); };
  deps.localIps = [this] { return _localIps->state()->localIps; };
  deps.ownDevice = [this] { return *_ownDevice->state(); };
  _server = std::make_unique<ServerService>(std::move(deps));

  _ownDevice = std::make_unique<OwnDeviceProvider>(core.deviceUuid(), *_localIps, *_server, _deviceInfo,
                                                   [this] { return _security.state()->certificateHash; });

  // The workers keep a copy of what they announce: every change reaches them.
  _settingsSubscription = settings.subscribe([this](const std::shared_ptr<const SettingsState>& s) {
    _deviceInfo.setState(deviceInfoFrom(*s));
    if (!_isolates) return;
    _isolates->dispatch(IsolateSyncSettingsAction{s->multicastGroup, s->discoveryTimeout});
    _isolates->dispatch(IsolateSyncDeviceInfoAction{*_deviceInfo.state()});
  });
  _serverSubscription =
      _server->subscribe([this](const std::shared_ptr<const std::optional<ServerState>>& s) {
        if (!_isolates) return;
        IsolateSyncServerStateAction sync;
        if (*s) {
          const auto& server = **s;
          sync = {server.alias, server.port, server.https ? ProtocolType::https : ProtocolType::http, true,
                  server.webSendState.has_value()};
        } else {
          sync.serverRunning = false;
        }
        _isolates->dispatch(sync);
      });
}

NetworkCore::~NetworkCore() = default;

SyncState NetworkCore::initialSyncState(std::optional<std::string> wifiIp) const {
  const auto& settings = *_core.settings().state();
  SyncState sync;
  sync.uuid = _core.deviceUuid();
  sync.securityContext = *_security.state();
  sync.deviceInfo = *_deviceInfo.state();
  sync.alias = settings.alias;
  sync.port = settings.port;
  sync.protocol = settings.https ? ProtocolType::https : ProtocolType::http;
  sync.multicastGroup = settings.multicastGroup;
  sync.discoveryTimeout = settings.discoveryTimeout;
  sync.serverRunning = true;
  sync.download = false;
  sync.wifiIp = std::move(wifiIp);
  return sync;
}

boost::asio::awaitable<void> NetworkCore::startWorkers(std::optional<std::string> wifiIp) {
  _localIps->init();
  auto executor = _core.loop().context().get_executor();
  _isolates = std::make_unique<IsolateController>(
      executor, DiscoveryEnvironment{}, ParentIsolateState::initial(initialSyncState(std::move(wifiIp))));
  co_await _isolates->dispatch(IsolateSetupAction{});
  _nearby = std::make_unique<NearbyDevicesService>(
      executor, *_isolates, _core.favorites(), _discoveryLog,
      // A claimed fingerprint is not proof of identity; nothing here can prove one yet.
      [](const Device&) -> boost::asio::awaitable<bool> { co_return false; });
  _discoveryRoutes = std::make_shared<ReceiveDiscoveryRoutes>(ReceiveDiscoveryDependencies{
      .server = _server.get(),
      .nearby = _nearby.get(),
      .discoveryLog = &_discoveryLog,
      .pairing = &_pairing,
      .ui = _core.ui(),
      .effects = this,
      .ownDevice = _ownDevice.get(),
      .deviceUuid = [this] { return _core.deviceUuid(); },
      .deviceInfo = [this] { return *_deviceInfo.state(); },
      .clients = [this] { return _clients->collection(); },
      .netErrorText =
          [this] { return std::string(_core.locales().currentTranslations()->text("supplement.noNet")); },
  });
  _server->addRouteInstaller(ReceiveDiscoveryRoutes::installer(_discoveryRoutes));
}

void NetworkCore::startServerFromSettings() {
  if (!_server->startServerFromSettings()) throw std::runtime_error("The server could not be started");
}

void NetworkCore::startMulticastListener() {
  if (!_nearby) {
    log().warning("Starting multicast listener failed: ", "the discovery workers are not running");
    return;
  }
  boost::asio::co_spawn(
      _core.loop().context(),
      [this]() -> boost::asio::awaitable<void> {
        try {
          co_await _nearby->dispatch(StartMulticastListener{});
        } catch (const std::exception& e) {
          log().warning("Starting multicast listener failed: ", e.what());
        }
      },
      boost::asio::detached);
}

void NetworkCore::dispose() {
  if (_isolates) _isolates->dispatch(IsolateDisposeAction{});
  _server->stopServer();
}

boost::asio::awaitable<void> NetworkCore::addChatDevice(Device) {
  co_return;
}

boost::asio::awaitable<void> NetworkCore::addChatMessage(nlohmann::json) {
  // The chat store is not part of this build yet: refuse rather than pretend the text was kept.
  throw std::runtime_error("Chat messages are not stored by this build");
  co_return;
}

void NetworkCore::changeToSendTab() {
  _core.homeController().dispatch(ChangeTabAction{HomeTab::send});
}

boost::asio::awaitable<void> NetworkCore::onDeviceTap(Device device) {
  co_await startSendSession(device);
}

boost::asio::awaitable<bool> NetworkCore::loadSelectionFromArgs(std::vector<std::string>) {
  co_return false;
}

bool NetworkCore::sendSelectionEmpty() {
  return true;
}

boost::asio::awaitable<void> NetworkCore::startSendSession(Device) {
  co_return;
}

}  // namespace kestrow
