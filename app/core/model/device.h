#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/device_type.h"
#include "core/model/peer_fields.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// A peer as this device knows it, and the own device as it presents itself. Key order is wire order.
struct Device {
  std::string id;
  std::string ip;
  std::string version;
  std::int64_t port = 0;
  bool https = false;
  std::string fingerprint;
  std::string alias;
  std::optional<std::string> deviceModel;
  DeviceType deviceType = DeviceType::desktop;
  bool download = false;
  std::int64_t scanTime = 0;

  bool operator==(const Device&) const = default;
};
KESTROW_RECORD(Device, (id, ip, version, port, https, fingerprint, alias, deviceModel, deviceType, download,
                        scanTime))
template <>
struct RecordOptions<Device> : PeerRecordOptions {};

}  // namespace kestrow
