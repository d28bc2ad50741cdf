/*
 * Converts a chat between the store's row JSON, a discovered device and a send target, and merges
 * a stored chat with a newer one. toJson writes the messages as one JSON text through
 * messagesText. fromJson reads that text back through MsgListReader, from the row or from a column
 * text passed in apart.
 */
#include "core/chat/chat_model.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/chat/chat_json.h"
#include "core/chat/msg_list_reader.h"

namespace kestrow {

std::int64_t chatDeviceTypeCode(DeviceType type) {
  // The enum's position plus one, so its first member is code 1.
  return static_cast<std::int64_t>(type) + 1;
}

DeviceType chatDeviceType(std::int64_t code) {
  switch (code) {
    case 2:
      return DeviceType::desktop;
    case 3:
      return DeviceType::web;
    case 4:
      return DeviceType::headless;
    case 5:
      return DeviceType::server;
    // Code 1 and every unknown code both land here as mobile.
    default:
      return DeviceType::mobile;
  }
}

bool ChatModel::hasUnreadMsg() const {
  return msgLists.unread() > 0;
}

int ChatModel::unreadCount() const {
  return msgLists.unread();
}

std::optional<std::int64_t> ChatModel::newestSendTime() const {
  // The list is newest first, so the front holds the newest send time.
  if (msgLists.empty()) return std::nullopt;
  return msgLists.front().sendTime;
}

std::string ChatModel::messagesText(const MsgList& messages) {
  std::string text = "[";
  for (const auto& m : messages) {
    // A size above 1 means an item already follows the '[', so commas fall only between items, and
    // an empty list gives "[]".
    if (text.size() > 1) text += ',';
    text += m.toJson().dump();
  }
  text += ']';
  return text;
}

Json ChatModel::toJson() const {
  Json json = Json::object();
  // An empty id is written as null, which fromJson reads back as empty through optionalText.
  json["uuid"] = uuid.empty() ? Json(nullptr) : Json(uuid);
  json["alias"] = alias;
  json["ip"] = ip;
  json["version"] = version;
  json["port"] = port;
  json["https"] = https;
  json["fingerprint"] = fingerprint;
  json["deviceModel"] = deviceModel ? Json(*deviceModel) : Json(nullptr);
  json["deviceType"] = deviceType;
  json["scanTime"] = scanTime;
  json["msgLists"] = messagesText(msgLists);
  json["unReadCount"] = unReadCount;
  json["isOnline"] = isOnline;
  json["modifyTime"] = modifyTime;
  return json;
}

ChatModel ChatModel::fromJson(const Json& json, std::optional<std::string_view> msgLists) {
  if (!json.is_object()) throw DecodeError("ChatModel must be a JSON object");
  ChatModel c;
  c.uuid = chatJson::optionalText(json, "uuid").value_or("");
  c.alias = chatJson::text(json, "alias");
  c.ip = chatJson::text(json, "ip");
  c.version = chatJson::text(json, "version");
  c.port = chatJson::integer(json, "port");
  c.https = chatJson::integer(json, "https");
  c.fingerprint = chatJson::text(json, "fingerprint");
  c.deviceModel = chatJson::optionalText(json, "deviceModel");
  c.deviceType = chatJson::integer(json, "deviceType");
  c.scanTime = chatJson::integer(json, "scanTime");
  // A column text given apart is read in place; without it the row's own "msgLists" key must be a
  // text.
  c.msgLists = MsgListReader::read(msgLists ? *msgLists : chatJson::textView(json, "msgLists"));
  c.unReadCount = chatJson::integer(json, "unReadCount");
  c.isOnline = chatJson::integer(json, "isOnline");
  c.modifyTime = chatJson::integer(json, "modifyTime");
  return c;
}

ChatModel ChatModel::toChatModel(const Device& device, const ChatModel* existing, std::int64_t nowMillis) {
  ChatModel c;
  c.uuid = device.id;
  c.ip = device.ip;
  c.version = device.version;
  c.port = device.port;
  c.https = device.https ? 1 : 0;
  c.fingerprint = device.fingerprint;
  c.alias = device.alias;
  c.deviceModel = device.deviceModel;
  c.deviceType = chatDeviceTypeCode(device.deviceType);
  c.scanTime = device.scanTime;
  // Without an existing chat the messages stay empty and the stored unread count stays 0.
  if (existing) {
    c.msgLists = existing->msgLists;
    c.unReadCount = existing->unReadCount;
  }
  // The placeholder of a device whose server is not running.
  c.isOnline = device.alias == "-" && device.port == -1 ? 0 : 1;
  c.modifyTime = nowMillis;
  return c;
}

Device ChatModel::toDevice() const {
  Device d;
  d.id = uuid;
  d.ip = ip;
  d.version = version;
  d.port = port;
  d.https = https == 1;
  d.fingerprint = fingerprint;
  d.alias = alias;
  d.deviceModel = deviceModel;
  d.deviceType = chatDeviceType(deviceType);
  d.download = false;
  d.scanTime = 0;
  return d;
}

ChatModel ChatModel::mergeStored(const ChatModel& stored, const ChatModel& newer) {
  ChatModel merged = newer;
  // A chat made only by an incoming text (version "0") knows the peer from that text alone, so the
  // stored peer fields stay and only its online flag and scan time are taken.
  if (newer.version == "0") {
    merged = stored;
    merged.isOnline = newer.isOnline;
    merged.scanTime = newer.scanTime;
  }
  merged.msgLists = stored.msgLists;
  using Key = std::tuple<std::int64_t, std::int64_t, std::string_view>;
  std::set<Key> held;
  for (const auto& m : newer.msgLists) held.emplace(m.id, m.isMine, m.msg);
  if (!held.empty()) {
    // Drops stored messages that newer also holds, matched by id, side and text, so each one
    // appears once.
    merged.msgLists.eraseIf([&](const MsgInfo& m) { return held.contains(Key(m.id, m.isMine, m.msg)); });
  }
  std::vector<const MsgInfo*> gained;
  for (const auto& message : newer.msgLists) gained.push_back(&message);
  // Pushed from newer's oldest on, since pushFront puts each one in front: newer [B, A] over
  // stored [C] gives [B, A, C].
  for (auto it = gained.rbegin(); it != gained.rend(); ++it) merged.msgLists.pushFront(**it);
  merged.unReadCount = stored.unReadCount;
  // The unread count stays the stored one, and modifyTime keeps the later of the two.
  merged.modifyTime = std::max(stored.modifyTime, newer.modifyTime);
  return merged;
}

}  // namespace kestrow
