/*
 * Writes a message to JSON in wire key order and reads it back strictly, each key through the
 * chatJson readers, which throw DecodeError naming the key.
 */
#include "core/chat/msg_info.h"

#include "core/chat/chat_json.h"

namespace kestrow {
Json MsgInfo::toJson() const {
  Json json = Json::object();
  json["uuid"] = uuid;
  json["alias"] = alias;
  json["id"] = id;
  json["sendTime"] = sendTime;
  json["isRead"] = isRead;
  json["msgType"] = msgType;
  json["msg"] = msg;
  json["isSendSuccess"] = isSendSuccess;
  json["isMine"] = isMine;
  json["ip"] = ip;
  // A missing device model is written as null instead of being left out.
  json["deviceModel"] = deviceModel ? Json(*deviceModel) : Json(nullptr);
  json["deviceType"] = deviceType;
  json["fileName"] = fileName;
  return json;
}

MsgInfo MsgInfo::fromJson(const Json& json) {
  if (!json.is_object()) throw DecodeError("MsgInfo must be a JSON object");
  MsgInfo m;
  m.uuid = chatJson::text(json, "uuid");
  m.alias = chatJson::text(json, "alias");
  m.id = chatJson::integer(json, "id");
  m.sendTime = chatJson::integer(json, "sendTime");
  m.isRead = chatJson::integer(json, "isRead");
  m.msgType = chatJson::integer(json, "msgType");
  m.msg = chatJson::text(json, "msg");
  m.isSendSuccess = chatJson::integer(json, "isSendSuccess");
  m.isMine = chatJson::integer(json, "isMine");
  m.ip = chatJson::text(json, "ip");
  // optionalText would accept a missing key too, so the key's presence is checked first; a null
  // value is still allowed.
  if (!json.contains("deviceModel")) throw DecodeError("deviceModel", "is missing");
  m.deviceModel = chatJson::optionalText(json, "deviceModel");
  m.deviceType = chatJson::integer(json, "deviceType");
  // A missing or null file name reads as empty.
  m.fileName = chatJson::optionalText(json, "fileName").value_or("");
  return m;
}

}  // namespace kestrow
