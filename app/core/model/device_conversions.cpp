/*
 * Turns each kind of peer message into a Device. The ip always comes from the caller, never from
 * the message. Absent optional fields take fixed defaults: version "1.0", empty id and
 * fingerprint, desktop type and no download. Port and https come from the caller's fall-backs
 * unless the message carries them. Only the RegisterDto form takes an id and a scan time from the
 * caller; the other forms set scanTime to 0.
 */
#include "core/model/device_conversions.h"

namespace kestrow {
namespace {

// Version assumed for a peer that sends none.
constexpr const char* versionOnePeer = "1.0";

// A given protocol decides alone and the fallback counts only when it is absent, so protocol http
// with fallbackHttps true gives false.
bool httpsOf(const std::optional<ProtocolType>& protocol, bool fallback) {
  return protocol ? *protocol == ProtocolType::https : fallback;
}

}  // namespace

// The caller's port and https are used as they are, because InfoDto carries neither.
Device toDevice(const InfoDto& info, const std::string& ip, std::int64_t port, bool https) {
  return Device{
      .id = info.id.value_or(""),
      .ip = ip,
      .version = info.version.value_or(versionOnePeer),
      .port = port,
      .https = https,
      .fingerprint = info.fingerprint.value_or(""),
      .alias = info.alias,
      .deviceModel = info.deviceModel,
      .deviceType = info.deviceType.value_or(DeviceType::desktop),
      .download = info.download.value_or(false),
      .scanTime = 0,
  };
}

Device toDevice(const InfoRegisterDto& info, const std::string& ip, std::int64_t fallbackPort,
                bool fallbackHttps) {
  return Device{
      .id = info.uuid.value_or(""),
      .ip = ip,
      .version = info.version.value_or(versionOnePeer),
      .port = info.port.value_or(fallbackPort),
      .https = httpsOf(info.protocol, fallbackHttps),
      .fingerprint = info.fingerprint.value_or(""),
      .alias = info.alias,
      .deviceModel = info.deviceModel,
      .deviceType = info.deviceType.value_or(DeviceType::desktop),
      .download = info.download.value_or(false),
      .scanTime = 0,
  };
}

Device toDevice(const RegisterDto& dto, const std::string& ip, std::int64_t fallbackPort, bool fallbackHttps,
                const std::string& id, std::int64_t scanTime) {
  return Device{
      .id = id,
      .ip = ip,
      .version = dto.version.value_or(versionOnePeer),
      .port = dto.port.value_or(fallbackPort),
      .https = httpsOf(dto.protocol, fallbackHttps),
      .fingerprint = dto.fingerprint,
      .alias = dto.alias,
      .deviceModel = dto.deviceModel,
      .deviceType = dto.deviceType.value_or(DeviceType::desktop),
      .download = dto.download.value_or(false),
      .scanTime = scanTime,
  };
}

Device toDevice(const MulticastDto& dto, const std::string& ip, std::int64_t fallbackPort,
                bool fallbackHttps) {
  return Device{
      .id = dto.id,
      .ip = ip,
      .version = dto.version.value_or(versionOnePeer),
      .port = dto.port.value_or(fallbackPort),
      .https = httpsOf(dto.protocol, fallbackHttps),
      .fingerprint = dto.fingerprint,
      .alias = dto.alias,
      .deviceModel = dto.deviceModel,
      .deviceType = dto.deviceType.value_or(DeviceType::desktop),
      .download = dto.download.value_or(false),
      .scanTime = 0,
  };
}

}  // namespace kestrow
