#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/device.h"

namespace kestrow {

// Who wrote a received chat text. The author is the device the request came from: the known device
// with the sender's certificate fingerprint (when it presented one and the device's is known), else
// the known device at the sender's address. The id in the body only chooses among devices that match
// so (several instances on one host); it never moves the text into another device's chat.
struct ChatAuthor {
  enum class Kind {
    known,      // `device` is the author
    newDevice,  // nobody known matches: a new chat under `uuid`
    refused,    // the body claims this device's id, or the id of a known device elsewhere
  };
  Kind kind = Kind::refused;
  std::optional<Device> device;
  std::string uuid;

  // `known` lists the nearby devices first, then the chats' devices.
  static ChatAuthor resolve(const std::string& claimedUuid, const std::string& senderIp,
                            const std::optional<std::string>& senderFingerprint,
                            const std::vector<Device>& known, const std::string& ownUuid);
};

}  // namespace kestrow
