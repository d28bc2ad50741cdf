/*
 * Maps event kinds to wire names and debug names through one table, and converts events to and
 * from the stored JSON and into the upload record. toJson and fromJson round-trip the stored
 * queue, keeping nulls for absent fields. toUploadRecord turns absent texts into empty strings for
 * sending.
 */
#include "core/maker/buried_point_model.h"

#include <array>
#include <stdexcept>

#include <fmt/format.h>

namespace kestrow {
namespace {

struct Entry {
  BuriedPointEventType type;
  std::string_view wire;
  std::string_view name;
};

// entryOf indexes this table by the enum's numeric value, so the rows must stay in the enum's
// declaration order: CLICK is 4 and is the fifth row.
constexpr std::array<Entry, 5> table = {{{BuriedPointEventType::APP_START, "appstart", "APP_START"},
                                         {BuriedPointEventType::APP_STOP, "appstop", "APP_STOP"},
                                         {BuriedPointEventType::PAGE_SHOW, "pageshow", "PAGE_SHOW"},
                                         {BuriedPointEventType::PAGE_HIDE, "pagehide", "PAGE_HIDE"},
                                         {BuriedPointEventType::CLICK, "click", "CLICK"}}};

const Entry& entryOf(BuriedPointEventType type) {
  return table.at(static_cast<std::size_t>(type));
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
  const auto it = json.find(key);
  // A missing key and an explicit null both give no value. Any other non-text value throws.
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw std::invalid_argument(fmt::format("BuriedPointModel: \"{}\" is not a text", key));
  return it->get<std::string>();
}

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

}  // namespace

std::string_view buriedPointEventTypeName(BuriedPointEventType type) {
  return entryOf(type).wire;
}

std::optional<BuriedPointEventType> buriedPointEventTypeFromName(std::string_view name) {
  for (const auto& entry : table)
    if (entry.wire == name) return entry.type;
  return std::nullopt;
}

std::string buriedPointEventTypeText(BuriedPointEventType type) {
  return fmt::format("BuriedPointEventType.{}", entryOf(type).name);
}

Json BuriedPointModel::toJson() const {
  Json out = Json::object();
  out["eventType"] = eventType ? Json(std::string(buriedPointEventTypeName(*eventType))) : Json();
  out["pageName"] = orNull(pageName);
  out["clickName"] = orNull(clickName);
  out["createdAt"] = orNull(createdAt);
  out["eventTime"] = orNull(eventTime);
  return out;
}

BuriedPointModel BuriedPointModel::fromJson(const Json& json) {
  if (!json.is_object()) throw std::invalid_argument("BuriedPointModel: not a JSON object");
  BuriedPointModel model;
  // An unknown wire name leaves eventType empty instead of throwing. The helper drops such events
  // when loading.
  if (const auto name = optionalText(json, "eventType"))
    model.eventType = buriedPointEventTypeFromName(*name);
  model.pageName = optionalText(json, "pageName");
  model.clickName = optionalText(json, "clickName");
  model.createdAt = optionalText(json, "createdAt");
  // eventTime must be a JSON integer: 1.5 or "123" throws.
  if (const auto it = json.find("eventTime"); it != json.end() && !it->is_null()) {
    if (!it->is_number_integer())
      throw std::invalid_argument("BuriedPointModel: \"eventTime\" is not an integer");
    model.eventTime = it->get<std::int64_t>();
  }
  return model;
}

Json BuriedPointModel::toUploadRecord(std::int64_t realTime) const {
  Json record = Json::object();
  record["type"] = 1;
  record["scriptVer"] = "";
  // A missing kind is sent as an empty text.
  record["eventType"] = eventType ? std::string(buriedPointEventTypeName(*eventType)) : std::string();
  record["pageName"] = pageName.value_or("");
  record["clickName"] = clickName.value_or("");
  // Unlike the texts, an absent eventTime stays null in the record.
  record["eventTime"] = orNull(eventTime);
  record["realTime"] = realTime;
  record["extraJson"] = "";
  record["prevPage"] = "";
  record["prevClick"] = "";
  return record;
}

}  // namespace kestrow
