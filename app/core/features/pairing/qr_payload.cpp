/*
 * Builds and reads the JSON text of the own QR code, and builds the register body a scanner sends.
 */
#include "core/features/pairing/qr_payload.h"

#include "core/model/bounded_json.h"

namespace kestrow {

std::string QrPayload::make(const Device& own, const std::string& wifiIp,
                            const std::vector<std::string>& localIps, bool isSend) {
  Json json = toJson(own);
  json["ip"] = wifiIp;
  std::string joined;
  for (const auto& ip : localIps) joined += (joined.empty() ? "" : ",") + ip;
  json["localIps"] = joined;
  json["isSend"] = isSend;
  // Invalid UTF-8 is replaced instead of throwing, so the code text can always be produced.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool QrPayload::isOffline(std::string_view text) {
  try {
    const Device device = fromJson<Device>(readBoundedJson(text));
    // Any text that does not read as a device record ends in the catch below and counts as online.
    return device.alias == "-" && device.port == -1;
  } catch (const std::exception&) {
    return false;
  }
}

Json QrPayload::registerBody(Device own, const std::string& wifiIp, std::int64_t scanTime) {
  if (!wifiIp.empty()) own.ip = wifiIp;
  own.scanTime = scanTime;
  return toJson(own);
}

}  // namespace kestrow
