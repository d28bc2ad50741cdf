/*
 * Wires up the application's networking. The constructor builds the HTTP clients, the local-IP
 * service, the server, the send selection, the own-device provider and the send and receive flows.
 * These are joined by callables that capture this and read state when called. startWorkers later
 * creates the discovery workers, their sync hooks, the nearby-devices service and the discovery
 * routes; startMulticastListener needs these and before then only logs a warning. dispose stops
 * the workers and the server. addPathsToSelection and startMulticastListener spawn detached
 * coroutines on the core loop and return before the work finishes.
 */
#include "core/shell/network_core.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/net/files/cross_file_converters.h"
#include "core/net/files/file_path_string_ext.h"
#include "core/net/server/send_controller.h"
#include "core/runtime/logger.h"
#include "core/shell/app_core.h"

namespace kestrow {
namespace {

const Logger& log() {
  return Logger::named("NetworkCore");
}

// Combines the detected device information with the type and model overrides from the settings.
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
  // Each callable below asks the provider for its collection when it is called, rather than
  // keeping a collection taken now.
  _clients = std::make_unique<HttpClientProvider>(_security, settings, _httpLogs.writer());
  _localIps = std::make_unique<LocalIpService>(executor, std::make_shared<SystemNetworkInterfaceReader>());

  ServerServiceDependencies deps;
  deps.executor = executor;
  deps.settings = &settings;
  deps.identity = [this] { return *_security.state(); };
  deps.randomAlias = [&core] { return core.persistence().generateRandomAlias(); };
  deps.clients = [this] { return _clients->collection(); };
  deps.localIps = [this] { return _localIps->state()->localIps; };
  // This callable dereferences _ownDevice, which is assigned only after the server is built, so
  // the server must not call it during its own construction.
  deps.ownDevice = [this] { return *_ownDevice->state(); };
  _server = std::make_unique<ServerService>(std::move(deps));

  _sendSelection =
      std::make_unique<SelectedSendingFilesNotifier>(SelectedSendingFilesNotifier::standardHooks({}));

  // The certificate hash is read through _security on every call, not copied at construction.
  _ownDevice = std::make_unique<OwnDeviceProvider>(core.deviceUuid(), *_localIps, *_server, _deviceInfo,
                                                   [this] { return _security.state()->certificateHash; });

  // buildTransfers dereferences _server directly and calls back into _clients, _ownDevice and
  // _sendSelection, so it runs after all of them exist.
  buildTransfers();

  // The own device information follows the settings' overrides.
  _settingsSubscription = settings.subscribe([this](const std::shared_ptr<const SettingsState>& s) {
    auto info = deviceInfoFrom(*s);
    // The state is set only when the derived information differs, so a settings change that does
    // not affect it sets no new state.
    if (!(info == *_deviceInfo.state())) _deviceInfo.setState(std::move(info));
  });
}

NetworkCore::~NetworkCore() = default;

// The send notifier and the receive controller get port structs of callables, so they reach
// progress, history, selection and clients only through this object. The receive routes are
// registered as a server installer, and the web share controller is attached after them.
void NetworkCore::buildTransfers() {
  auto executor = _core.loop().context().get_executor();
  auto& ui = *_core.ui();
  auto fireEvent = [](AnyEvent event) { EventBusUtil::getInstance().fire(std::move(event)); };
  _sendFlow = std::make_unique<SendFlow>(ui, _core.homeController(), fireEvent);
  _receiveFlow = std::make_unique<ReceiveFlow>(ui, _core.homeController(), fireEvent);

  SendPorts sendPorts;
  sendPorts.transferClient = [this] { return _clients->collection()->transferClient; };
  sendPorts.discoveryClient = [this] { return _clients->collection()->discoveryClient; };
  sendPorts.ownDevice = [this] { return *_ownDevice->state(); };
  sendPorts.deviceUuid = [this] { return std::optional<std::string>(_core.deviceUuid()); };
  sendPorts.sendMode = [this] { return _core.settings().state()->sendMode; };
  sendPorts.setProgress = [this](const std::string& f, const std::string& s, double p) {
    _progress.setProgress(f, s, p);
  };
  sendPorts.removeProgress = [this](const std::string& s) { _progress.removeSession(s); };
  sendPorts.removeAllProgress = [this] { _progress.removeAllSessions(); };
  sendPorts.addSendHistory = [this](const AddSendHistoryEntryAction& a) { _core.sendHistory().dispatch(a); };
  sendPorts.clearSelection = [this] { _sendSelection->dispatch(ClearSelectionAction{}); };
  _sender = std::make_unique<SendNotifier>(executor, std::move(sendPorts), *_sendFlow);

  ReceivePorts receivePorts;
  receivePorts.favorites = [this] { return *_core.favorites().state(); };
  receivePorts.addReceiveHistory = [this](const AddHistoryEntryAction& a) {
    _core.receiveHistory().dispatch(a);
  };
  receivePorts.setProgress = [this](const std::string& f, const std::string& s, double p) {
    _progress.setProgress(f, s, p);
  };
  receivePorts.removeProgress = [this](const std::string& s) { _progress.removeSession(s); };
  receivePorts.setReceiveSelection = [this](const std::vector<FileDto>& files) {
    _receiveSelection.setFiles(files);
  };
  receivePorts.defaultDestination = [this] { return _core.options().documentsDir.string(); };
  receivePorts.cacheDirectory = [this] { return _core.options().cacheDir.string(); };
  receivePorts.discoveryClient = [this] { return _clients->collection()->discoveryClient; };
  // Copies the sender's current sessions out of its map into a vector at call time.
  receivePorts.sendSessions = [this] {
    std::vector<SendSessionState> sessions;
    for (const auto& [id, session] : *_sender->state()) sessions.push_back(session);
    return sessions;
  };
  receivePorts.cancelSendSessionByReceiver = [this](const std::string& id) {
    _sender->cancelSessionByReceiver(id);
  };
  _receiver = std::make_shared<ReceiveController>(*_server, _core.settings(), std::move(receivePorts),
                                                  *_receiveFlow, _filePool, executor);
  _server->addRouteInstaller(ReceiveController::installer(_receiver));

  // The web share's routes follow the receive routes on every start; the server service keeps it.
  _server->attachWebSend(std::make_shared<SendController>(
      *_server, _core.settings(),
      SendControllerPorts{.deviceInfo = [this] { return *_deviceInfo.state(); },
                          .deviceUuid = [this] { return _core.deviceUuid(); },
                          .translations = [this] { return _core.locales().currentTranslations(); }},
      _filePool));
}

// The initial sync state is built from the current identity, device information, settings and wifi
// address before the workers exist. Later changes reach the workers only through _syncHooks, which
// is created after the setup dispatch has completed.
boost::asio::awaitable<void> NetworkCore::startWorkers(std::optional<std::string> wifiIp) {
  _localIps->init();
  auto executor = _core.loop().context().get_executor();
  auto sync = initialSyncState(_core.deviceUuid(), *_security.state(), *_deviceInfo.state(),
                               *_core.settings().state(), std::move(wifiIp));
  _isolates = std::make_unique<IsolateController>(executor, DiscoveryEnvironment{},
                                                  ParentIsolateState::initial(std::move(sync)));
  // Named: g++ 12 destroys the temporaries of a co_await expression twice when it throws.
  IsolateSetupAction setup;
  co_await _isolates->dispatch(setup);
  // From now on every change of what the workers announce reaches them.
  _syncHooks =
      std::make_unique<IsolateSyncHooks>(*_isolates, _core.settings(), _deviceInfo, _security, *_server);
  _nearby = std::make_unique<NearbyDevicesService>(
      executor, *_isolates, _core.favorites(), _discoveryLog,
      // A favourite is renamed only for a peer that proves its fingerprint over pinned HTTPS.
      pinnedInfoVerifier([this] { return _clients->collection()->discoveryClient; }));
  // The discovery routes are registered after the receive routes that buildTransfers added.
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
      .translations = [this] { return _core.locales().currentTranslations(); },
  });
  _server->addRouteInstaller(ReceiveDiscoveryRoutes::installer(_discoveryRoutes));
}

void NetworkCore::startServerFromSettings() {
  // A false answer from the server service becomes an exception for the caller.
  if (!_server->startServerFromSettings()) throw std::runtime_error("The server could not be started");
}

void NetworkCore::startMulticastListener() {
  // _nearby exists only once startWorkers has run; before that, the call only logs a warning.
  if (!_nearby) {
    log().warning("Starting multicast listener failed: ", "the discovery workers are not running");
    return;
  }
  // The dispatch runs detached on the core loop. No caller awaits it, so a failure is logged and
  // not rethrown.
  boost::asio::co_spawn(
      _core.loop().context(),
      [this]() -> boost::asio::awaitable<void> {
        try {
          StartMulticastListener listen;
          co_await _nearby->dispatch(listen);
        } catch (const std::exception& e) {
          log().warning("Starting multicast listener failed: ", e.what());
        }
      },
      boost::asio::detached);
}

// The workers are addressed only if startWorkers created them; the server is stopped in either
// case.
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

// addPathsToSelection treats the second member of the dispatch result as "files were added".
boost::asio::awaitable<bool> NetworkCore::loadSelectionFromArgs(std::vector<std::string> args) {
  // A named action: g++ 12 destroys a temporary aggregate inside a co_await expression twice.
  LoadSelectionFromArgsAction action{std::move(args)};
  auto result = co_await _sendSelection->dispatch(std::move(action));
  co_return result.second;
}

bool NetworkCore::sendSelectionEmpty() {
  return _sendSelection->state()->empty();
}

// paths is moved into the coroutine, and the call returns at once. The send tab opens when files
// were added or when alwaysShowSend is set, even after a logged failure.
void NetworkCore::addPathsToSelection(std::vector<std::string> paths, bool alwaysShowSend) {
  boost::asio::co_spawn(
      _core.loop().context(),
      [this, paths = std::move(paths), alwaysShowSend]() mutable -> boost::asio::awaitable<void> {
        bool added = false;
        try {
          added = co_await loadSelectionFromArgs(std::move(paths));
        } catch (const std::exception& e) {
          log().warning("Adding files to the selection failed", e.what());
        }
        if (added || alwaysShowSend) changeToSendTab();
      },
      boost::asio::detached);
}

boost::asio::awaitable<void> NetworkCore::startSendSession(Device) {
  co_return;
}

}  // namespace kestrow
