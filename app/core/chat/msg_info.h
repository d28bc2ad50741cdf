#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrow {

// One chat message. It is also the JSON body of a text sent to a peer, so the key order of `toJson`
// is the wire order. Flags are 0 or 1 as peers send them.
struct MsgInfo {
  // The author's device id: this device's for a message written here, the peer's for a received one.
  std::string uuid;
  std::string alias;
  // Creation time in milliseconds; identifies the message inside its chat.
  std::int64_t id = 0;
  // The time shown; for a received text the receiver's clock at receipt.
  std::int64_t sendTime = 0;
  std::int64_t isRead = 0;
  // 0 text, 1 file.
  std::int64_t msgType = 0;
  // The text, or for a file its path on this device.
  std::string msg;
  std::int64_t isSendSuccess = 1;
  // 1 = received from the peer, 0 = written here.
  std::int64_t isMine = 0;
  std::string ip;
  std::optional<std::string> deviceModel;
  // 1 mobile, 2 desktop, 3 web, 4 headless, 5 server.
  std::int64_t deviceType = 2;
  // The file's display name; empty for texts.
  std::string fileName;

  static constexpr std::int64_t text = 0;
  static constexpr std::int64_t file = 1;

  bool isFile() const { return msgType != text; }
  bool received() const { return isMine == 1; }

  bool operator==(const MsgInfo&) const = default;

  nlohmann::ordered_json toJson() const;
  // Every key is required with its JSON type, except `deviceModel` (may be null) and `fileName` (may
  // be missing or null). Throws DecodeError naming the key.
  static MsgInfo fromJson(const nlohmann::ordered_json& json);
};

}  // namespace kestrow
