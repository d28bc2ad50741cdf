#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/device_type.h"
#include "core/model/peer_fields.h"
#include "core/model/protocol_type.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// The UDP announcement and its UDP answer. `announcement` and `announce` carry the same flag: writers
// set both, readers accept either.
struct MulticastDto {
  std::string id;
  std::string alias;
  std::optional<std::string> version;
  std::optional<std::string> deviceModel;
  std::optional<DeviceType> deviceType;
  std::string fingerprint;
  std::optional<std::int64_t> port;
  std::optional<ProtocolType> protocol;
  std::optional<bool> download;
  std::optional<bool> announcement;
  std::optional<bool> announce;

  bool operator==(const MulticastDto&) const = default;
};
KESTROW_RECORD(MulticastDto, (id, alias, version, deviceModel, deviceType, fingerprint, port, protocol,
                              download, announcement, announce))
template <>
struct RecordOptions<MulticastDto> : PeerRecordOptions {};

}  // namespace kestrow
