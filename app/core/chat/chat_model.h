#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/chat/msg_info.h"
#include "core/chat/msg_list.h"
#include "core/model/device.h"

namespace kestrow {

// One chat with one peer device, keyed by the peer's device id. It is also one row of the chat
// store's table: the fields are its columns, in column order. Flags are 0 or 1.
struct ChatModel {
  std::string uuid;
  std::string ip;
  // "0" for a chat that an incoming text created.
  std::string version;
  std::int64_t port = 0;
  std::int64_t https = 0;
  // "" while the peer's certificate is not known.
  std::string fingerprint;
  std::string alias;
  std::optional<std::string> deviceModel;
  // 1 mobile, 2 desktop, 3 web, 4 headless, 5 server.
  std::int64_t deviceType = 2;
  // Above 0 only for a peer that has just paired by QR code; the next change resets it.
  std::int64_t scanTime = 0;
  // Newest first.
  MsgList msgLists;
  // Stored and copied along only: unread counts come from the messages.
  std::int64_t unReadCount = 0;
  std::int64_t isOnline = 0;
  // Milliseconds of the last change through a message or a discovery.
  std::int64_t modifyTime = 0;

  bool operator==(const ChatModel&) const = default;

  bool hasUnreadMsg() const;
  int unreadCount() const;
  // The newest message's send time, none without messages.
  std::optional<std::int64_t> newestSendTime() const;

  // The row as JSON; `msgLists` is the JSON text of the messages' array.
  nlohmann::ordered_json toJson() const;
  // The JSON text of the messages' array, as the row holds it.
  static std::string messagesText(const MsgList& messages);
  // A row read back; throws DecodeError naming the column that cannot be read. `msgLists`, when
  // given, is that column's JSON text and stands for the row's own key, so that the largest column
  // of a row is read where it lies instead of being copied into the row first.
  static ChatModel fromJson(const nlohmann::ordered_json& json,
                            std::optional<std::string_view> msgLists = std::nullopt);

  // The chat of a discovered device; the messages and stored unread count come from `existing`.
  static ChatModel toChatModel(const Device& device, const ChatModel* existing, std::int64_t nowMillis);
  // The peer as a send target: the chat's own address, port, scheme and (when known) fingerprint.
  Device toDevice() const;
  // A stored chat with what changed of it while it was not read: the messages `newer` holds in front
  // of the stored ones (a stored message it holds too, by id, side and text, once), and the peer as
  // `newer` tells it. A chat that only a message made knows the peer from that message alone: the
  // stored peer fields stay then.
  static ChatModel mergeStored(const ChatModel& stored, const ChatModel& newer);
};

// The code of a device type in the chat records: its position plus one.
std::int64_t chatDeviceTypeCode(DeviceType type);
// Back again; any other code reads as mobile.
DeviceType chatDeviceType(std::int64_t code);

}  // namespace kestrow
