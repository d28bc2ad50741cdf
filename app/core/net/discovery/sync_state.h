#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/device_info_result.h"
#include "core/model/protocol_type.h"
#include "core/model/stored_security_context.h"

namespace kestrow {

// The part of this device's state that the discovery workers need. Each worker holds its own copy;
// the controller pushes a whole new copy whenever one of the values changes.
struct SyncState {
  std::string uuid;
  StoredSecurityContext securityContext;
  DeviceInfoResult deviceInfo;
  std::string alias;
  std::int64_t port = 0;
  ProtocolType protocol = ProtocolType::https;
  std::string multicastGroup;
  std::int64_t discoveryTimeout = 0;  // milliseconds
  bool serverRunning = true;
  bool download = false;
  std::optional<std::string> wifiIp;

  const std::string& fingerprint() const { return securityContext.certificateHash; }
  bool https() const { return protocol == ProtocolType::https; }

  bool operator==(const SyncState&) const = default;
};

// Leaves out the identity, the device id and the Wi-Fi address.
std::string toString(const SyncState& state);

}  // namespace kestrow
