#pragma once

#include <optional>
#include <string>

#include "core/model/device_type.h"
#include "core/model/peer_fields.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// Answer of the info and register routes; this device's description inside a web share answer.
struct InfoDto {
  std::string alias;
  std::optional<std::string> version;
  std::optional<std::string> deviceModel;
  std::optional<DeviceType> deviceType;
  std::optional<std::string> fingerprint;
  std::optional<bool> download;
  std::optional<std::string> id;

  bool operator==(const InfoDto&) const = default;
};
KESTROW_RECORD(InfoDto, (alias, version, deviceModel, deviceType, fingerprint, download, id))
template <>
struct RecordOptions<InfoDto> : PeerRecordOptions {};

}  // namespace kestrow
