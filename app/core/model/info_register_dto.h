/*
 * The sender's self-description in an upload offer. Every field but alias may be absent, and
 * toDevice then fills the gaps from defaults and from the caller's fall-backs.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/device_type.h"
#include "core/model/peer_fields.h"
#include "core/model/protocol_type.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// The sender's description inside an upload offer.
struct InfoRegisterDto {
  std::optional<std::string> uuid;
  std::string alias;
  std::optional<std::string> version;
  std::optional<std::string> deviceModel;
  std::optional<DeviceType> deviceType;
  std::optional<std::string> fingerprint;
  // When port or protocol is absent, toDevice uses the caller's fall-back port and https instead.
  std::optional<std::int64_t> port;
  std::optional<ProtocolType> protocol;
  std::optional<bool> download;

  bool operator==(const InfoRegisterDto&) const = default;
};
KESTROW_RECORD(InfoRegisterDto,
               (uuid, alias, version, deviceModel, deviceType, fingerprint, port, protocol, download))
template <>
struct RecordOptions<InfoRegisterDto> : PeerRecordOptions {};

}  // namespace kestrow
