/*
 * Builds the networking core in dependency order: identity and device info, the HTTP clients, the
 * interface reader, local addresses, the server and then the own device. The server reaches
 * identity, clients, addresses and own device only through lambdas over this, read at call time.
 * That is what lets the server exist before the own device does. A settings subscription keeps the
 * device info in step with the settings' overrides.
 */
#include "core/composition/network_feature.h"

namespace kestrow {
namespace {

DeviceInfoResult deviceInfoFrom(const SettingsState& settings) {
  // Detects the device again on each call, then applies the settings' type and model on top.
  return effectiveDeviceInfo(detectDeviceInfo(), settings.deviceType, settings.deviceModel);
}

}  // namespace

NetworkFeature::NetworkFeature(boost::asio::any_io_executor executor, SettingsService& settings,
                               PersistenceService& persistence, std::string deviceUuid,
                               NetworkOptions options)
    : _deviceUuid(std::move(deviceUuid)),
      _identity(persistence.getSecurityContext()),
      _deviceInfo(deviceInfoFrom(*settings.state())) {
  _clients = std::make_unique<HttpClientProvider>(_identity, settings, _httpLogs.writer());
  // An injected reader wins; otherwise the system's interfaces are read.
  _interfaces = options.interfaces ? options.interfaces : std::make_shared<SystemNetworkInterfaceReader>();
  _localIps = std::make_unique<LocalIpService>(executor, _interfaces);

  ServerServiceDependencies deps;
  deps.executor = executor;
  deps.settings = &settings;
  deps.identity = [this] { return *_identity.state(); };
  deps.randomAlias = [&persistence] { return persistence.generateRandomAlias(); };
  deps.clients = [this] { return _clients->collection(); };
  deps.localIps = [this] { return _localIps->state()->localIps; };
  // _ownDevice is still null here and is created only after the server, so the server must not
  // call this while it is being constructed.
  deps.ownDevice = [this] { return *_ownDevice->state(); };
  deps.bindAddress = std::move(options.bindAddress);
  deps.serverOptions = options.server;
  _server = std::make_unique<ServerService>(std::move(deps));

  _ownDevice = std::make_unique<OwnDeviceProvider>(_deviceUuid, *_localIps, *_server, _deviceInfo,
                                                   [this] { return _identity.state()->certificateHash; });

  // The own device information follows the settings' overrides.
  _settingsSubscription = settings.subscribe([this](const std::shared_ptr<const SettingsState>& s) {
    auto info = deviceInfoFrom(*s);
    // The state is set only when it differs, so listeners are not notified by settings changes
    // that leave the device info unchanged.
    if (!(info == *_deviceInfo.state())) _deviceInfo.setState(std::move(info));
  });
}

NetworkFeature::~NetworkFeature() = default;

}  // namespace kestrow
