#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/device_type.h"
#include "core/model/peer_fields.h"
#include "core/model/protocol_type.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// Body of the register request that answers an announcement. The register route reads "id" and
// "scanTime" of the same body itself.
struct RegisterDto {
  std::string alias;
  std::optional<std::string> version;
  std::optional<std::string> deviceModel;
  std::optional<DeviceType> deviceType;
  std::string fingerprint;
  std::optional<std::int64_t> port;
  std::optional<ProtocolType> protocol;
  std::optional<bool> download;

  bool operator==(const RegisterDto&) const = default;
};
KESTROW_RECORD(RegisterDto, (alias, version, deviceModel, deviceType, fingerprint, port, protocol, download))
template <>
struct RecordOptions<RegisterDto> : PeerRecordOptions {};

}  // namespace kestrow
