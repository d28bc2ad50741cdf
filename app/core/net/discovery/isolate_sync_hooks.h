#pragma once

#include <optional>
#include <string>

#include "core/model/device_info_result.h"
#include "core/model/server_state.h"
#include "core/model/stored_security_context.h"
#include "core/net/discovery/isolate_controller.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The first state of the workers: the stored identity and device id, the device information, the
// settings, a running server, no web share, and the Wi-Fi address seen at start.
SyncState initialSyncState(std::string deviceUuid, StoredSecurityContext identity,
                           DeviceInfoResult deviceInfo, const SettingsState& settings,
                           std::optional<std::string> wifiIp);

// The five values the server announces: from the running server, or from the settings while none runs.
IsolateSyncServerStateAction serverSyncValues(const std::optional<ServerState>& server,
                                              const SettingsState& settings);

// Pushes the workers' state when, and only when, one of its values changes: the multicast group or
// the discovery time-out in the settings, the device information, the identity, or the server's five
// values. Used on the core loop; the sources must outlive it.
class IsolateSyncHooks {
 public:
  IsolateSyncHooks(IsolateController& isolates, Notifier<SettingsState>& settings,
                   Notifier<DeviceInfoResult>& deviceInfo, Notifier<StoredSecurityContext>& security,
                   Notifier<std::optional<ServerState>>& server);

 private:
  IsolateController& _isolates;
  Notifier<SettingsState>& _settings;
  Subscription _settingsSubscription;
  Subscription _deviceInfoSubscription;
  Subscription _securitySubscription;
  Subscription _serverSubscription;
};

}  // namespace kestrow
