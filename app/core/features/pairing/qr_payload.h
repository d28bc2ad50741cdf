#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/device.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// The text of the own QR code and the body a scanner registers with. Both are wire formats: the key
// order is the Device record's, with "ip" replaced in place.
class QrPayload {
 public:
  // The own device's JSON with "ip" set to the Wi-Fi address (empty when there is none), then
  // "localIps" (every local address joined with ",") and "isSend" appended. Compact JSON text.
  static std::string make(const Device& own, const std::string& wifiIp,
                          const std::vector<std::string>& localIps, bool isSend);

  // A code made while the server was stopped: alias "-" and port -1. A text that does not read as a
  // device record is not offline.
  static bool isOffline(std::string_view text);

  // What a scanner POSTs to the shower's register route: its own device record with "ip" set to its
  // Wi-Fi address (or, without one, the record's own address) and "scanTime" set to the scan time.
  static Json registerBody(Device own, const std::string& wifiIp, std::int64_t scanTime);
};

}  // namespace kestrow
