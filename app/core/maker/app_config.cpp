/*
 * Converts the start configuration between JSON and its structs. Decoding reads through Fields, a
 * view of one JSON object that treats a missing or null key as absent and throws
 * std::invalid_argument, naming the record and the key, when a present value has the wrong type.
 * Texts from outside are clipped or bounded as they are read. Encoding writes every field, with
 * absent ones as JSON null.
 */
#include "core/maker/app_config.h"

#include <stdexcept>

#include <fmt/format.h>

#include "core/maker/outside_text.h"

namespace kestrow {
namespace {

class Fields {
 public:
  // The object is held by reference and the record name by pointer, so a Fields must not outlive
  // either; a value that is not an object throws at once, so every accessor can call find on it.
  Fields(const Json& object, const char* record) : _object(object), _record(record) {
    if (!object.is_object()) throw std::invalid_argument(fmt::format("{}: not a JSON object", record));
  }

  const Json* member(const char* key) const {
    const auto it = _object.find(key);
    // A JSON null counts as missing, so an explicit null gives the same default as an absent key.
    return it == _object.end() || it->is_null() ? nullptr : &*it;
  }
  std::optional<std::int64_t> integer(const char* key) const {
    const auto* value = member(key);
    if (!value) return std::nullopt;
    // wrongType never returns, so the get below only runs on an integer; a value such as 1.5
    // throws here.
    if (!value->is_number_integer()) wrongType(key, "an integer");
    return value->get<std::int64_t>();
  }
  std::optional<std::string> text(const char* key) const {
    const auto* value = member(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a text");
    return value->get<std::string>();
  }
  // A text with its length bounded (see outside_text.h).
  std::optional<std::string> shortText(const char* key) const {
    const auto value = text(key);
    if (!value) return std::nullopt;
    return clipText(*value, OutsideTextLimits::messageChars);
  }
  // An address, none when it is too long to be one.
  std::optional<std::string> address(const char* key) const {
    auto value = text(key);
    if (!value) return std::nullopt;
    return boundedAddress(std::move(*value));
  }
  const Json* list(const char* key) const {
    const auto* value = member(key);
    if (value && !value->is_array()) wrongType(key, "a list");
    // Unlike the scalar readers, this gives the member itself, or null when it is missing or JSON
    // null, so callers test it before iterating.
    return value;
  }
  const Json* object(const char* key) const {
    const auto* value = member(key);
    if (value && !value->is_object()) wrongType(key, "an object");
    return value;
  }

 private:
  [[noreturn]] void wrongType(const char* key, const char* expected) const {
    throw std::invalid_argument(fmt::format("{}: \"{}\" is not {}", _record, key, expected));
  }
  const Json& _object;
  const char* _record;
};

template <class T>
Json orNull(const std::optional<T>& value) {
  // An absent optional becomes JSON null, so the key is still written.
  return value ? Json(*value) : Json();
}

}  // namespace

Json MessageInfos::toJson() const {
  Json out = Json::object();
  out["ver"] = orNull(ver);
  out["messageType"] = orNull(messageType);
  out["downloadUrl"] = orNull(downloadUrl);
  out["title"] = orNull(title);
  return out;
}

MessageInfos MessageInfos::fromJson(const Json& json) {
  const Fields f(json, "MessageInfos");
  auto title = f.text("title");
  // Titles are clipped to the notice limit, not to the message limit that shortText uses.
  if (title) title = clipText(*title, OutsideTextLimits::noticeChars);
  // The braces follow the declaration order of MessageInfos (ver, messageType, downloadUrl, title)
  // and are evaluated left to right, so when several fields have the wrong type, the first one
  // throws.
  return MessageInfos{f.integer("ver"), f.integer("messageType"), f.text("downloadUrl"), std::move(title)};
}

Json StartServiceInfo::toJson() const {
  Json out = Json::object();
  out["privateUrl"] = orNull(privateUrl);
  out["protocolVer"] = orNull(protocolVer);
  out["shareMessage"] = orNull(shareMessage);
  out["agreementUrl"] = orNull(agreementUrl);
  out["personalInformationUrl"] = orNull(personalInformationUrl);
  out["sdkShareUrl"] = orNull(sdkShareUrl);
  return out;
}

StartServiceInfo StartServiceInfo::fromJson(const Json* json) {
  // f.object gives nullptr for a missing or null member, so both cases arrive here and give every
  // field null.
  if (!json || json->is_null()) return {};
  const Fields f(*json, "StartServiceInfo");
  return StartServiceInfo{f.address("privateUrl"),
                          f.integer("protocolVer"),
                          f.shortText("shareMessage"),
                          f.address("agreementUrl"),
                          f.address("personalInformationUrl"),
                          f.address("sdkShareUrl")};
}

Json AppConfig::toJson() const {
  Json out = Json::object();
  Json notices = Json::array();
  for (const auto& notice : messageInfos) notices.push_back(notice.toJson());
  out["messageInfos"] = std::move(notices);
  out["bhinfo"] = Json(bhinfo);
  out["serviceTip"] = serviceTip;
  out["startServiceInfo"] = startServiceInfo.toJson();
  out["banner"] = Json(banner);
  out["shareurl"] = shareurl;
  return out;
}

AppConfig AppConfig::fromJson(const Json& json) {
  const Fields f(json, "AppConfig");
  AppConfig config;
  if (const auto* notices = f.list("messageInfos")) {
    // One malformed notice throws out of the whole decode; notices are not skipped one by one.
    for (const auto& notice : *notices) config.messageInfos.push_back(MessageInfos::fromJson(notice));
  }
  // bhinfo and banner keep their elements as raw JSON of any type.
  if (const auto* list = f.list("bhinfo")) config.bhinfo.assign(list->begin(), list->end());
  // serviceTip and shareurl accept any JSON value; when missing or null, they stay JSON null.
  if (const auto* tip = f.member("serviceTip")) config.serviceTip = *tip;
  // When startServiceInfo is present, it must be an object, or f.object throws.
  config.startServiceInfo = StartServiceInfo::fromJson(f.object("startServiceInfo"));
  if (const auto* list = f.list("banner")) config.banner.assign(list->begin(), list->end());
  if (const auto* url = f.member("shareurl")) config.shareurl = *url;
  return config;
}

}  // namespace kestrow
