/*
 * Renders a SyncState for logs, with the security context as a fixed placeholder and a missing
 * model as "null".
 */
#include "core/net/discovery/sync_state.h"

#include <fmt/format.h>

namespace kestrow {

std::string toString(const SyncState& state) {
  return fmt::format(
      "SyncState(securityContext: <SecurityContext>, deviceInfo: DeviceInfoResult(deviceType: {}, "
      "deviceModel: "
      "{}), alias: {}, port: {}, protocol: {}, multicastGroup: {}, discoveryTimeout: {}, serverRunning: {}, "
      "download: {})",
      toString(state.deviceInfo.deviceType), state.deviceInfo.deviceModel.value_or("null"), state.alias,
      state.port, toString(state.protocol), state.multicastGroup, state.discoveryTimeout, state.serverRunning,
      state.download);
}

}  // namespace kestrow
