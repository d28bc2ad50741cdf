/*
 * Builds the workers' first SyncState and keeps it current afterwards. Four subscriptions each
 * compare a fresh value with the copy held in the controller's state. They dispatch the matching
 * sync action only when a value differs, so unchanged values reach no worker. The server's values
 * fall back to the settings while no server runs.
 */
#include "core/net/discovery/isolate_sync_hooks.h"

namespace kestrow {

SyncState initialSyncState(std::string deviceUuid, StoredSecurityContext identity,
                           DeviceInfoResult deviceInfo, const SettingsState& settings,
                           std::optional<std::string> wifiIp) {
  SyncState state;
  state.uuid = std::move(deviceUuid);
  state.securityContext = std::move(identity);
  state.deviceInfo = std::move(deviceInfo);
  state.alias = settings.alias;
  state.port = settings.port;
  // The https flag of the settings selects the protocol; false gives http.
  state.protocol = settings.https ? ProtocolType::https : ProtocolType::http;
  state.multicastGroup = settings.multicastGroup;
  state.discoveryTimeout = settings.discoveryTimeout;
  // Set regardless of the settings: the server counts as running and nothing is being shared for
  // download.
  state.serverRunning = true;
  state.download = false;
  state.wifiIp = std::move(wifiIp);
  return state;
}

IsolateSyncServerStateAction serverSyncValues(const std::optional<ServerState>& server,
                                              const SettingsState& settings) {
  // With no server: the settings' alias, port and protocol, not running, no download.
  if (!server) {
    return IsolateSyncServerStateAction{settings.alias, settings.port,
                                        settings.https ? ProtocolType::https : ProtocolType::http, false,
                                        false};
  }
  // Download is true exactly when the running server has a web send state.
  return IsolateSyncServerStateAction{server->alias, server->port,
                                      server->https ? ProtocolType::https : ProtocolType::http, true,
                                      server->webSendState.has_value()};
}

IsolateSyncHooks::IsolateSyncHooks(IsolateController& isolates, Notifier<SettingsState>& settings,
                                   Notifier<DeviceInfoResult>& deviceInfo,
                                   Notifier<StoredSecurityContext>& security,
                                   Notifier<std::optional<ServerState>>& server)
    : _isolates(isolates), _settings(settings) {
  _settingsSubscription = settings.subscribe([this](const std::shared_ptr<const SettingsState>& next) {
    const SyncState& held = _isolates.state()->syncState;
    // Only these two settings are compared; a settings change that leaves both alone dispatches
    // nothing.
    if (next->multicastGroup != held.multicastGroup || next->discoveryTimeout != held.discoveryTimeout) {
      _isolates.dispatch(IsolateSyncSettingsAction{next->multicastGroup, next->discoveryTimeout});
    }
  });
  _deviceInfoSubscription = deviceInfo.subscribe([this](const std::shared_ptr<const DeviceInfoResult>& next) {
    // Compared by value, so re-emitting equal device information sends nothing.
    if (*next != _isolates.state()->syncState.deviceInfo)
      _isolates.dispatch(IsolateSyncDeviceInfoAction{*next});
  });
  _securitySubscription =
      security.subscribe([this](const std::shared_ptr<const StoredSecurityContext>& next) {
        if (*next != _isolates.state()->syncState.securityContext) {
          _isolates.dispatch(IsolateSyncSecurityContextAction{*next});
        }
      });
  _serverSubscription =
      server.subscribe([this](const std::shared_ptr<const std::optional<ServerState>>& next) {
        // The settings are read at this moment and used only as the fallback while no server runs.
        const auto values = serverSyncValues(*next, *_settings.state());
        const SyncState& held = _isolates.state()->syncState;
        // A change that touches only the receive session leaves these five alone: nothing is pushed.
        if (values.alias != held.alias || values.port != held.port || values.protocol != held.protocol ||
            values.serverRunning != held.serverRunning || values.download != held.download) {
          _isolates.dispatch(values);
        }
      });
}

}  // namespace kestrow
