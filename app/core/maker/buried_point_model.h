#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/bounded_json.h"

namespace kestrow {

enum class BuriedPointEventType { APP_START, APP_STOP, PAGE_SHOW, PAGE_HIDE, CLICK };

// The wire names ("appstart", "appstop", "pageshow", "pagehide", "click") both ways.
std::string_view buriedPointEventTypeName(BuriedPointEventType type);
std::optional<BuriedPointEventType> buriedPointEventTypeFromName(std::string_view name);
// "BuriedPointEventType.CLICK": the form of the debug lines.
std::string buriedPointEventTypeText(BuriedPointEventType type);

// One recorded usage event.
struct BuriedPointModel {
  std::optional<BuriedPointEventType> eventType;
  std::optional<std::string> pageName;
  std::optional<std::string> clickName;
  // Local time "YYYY-MM-DD HH:MM:SS".
  std::optional<std::string> createdAt;
  // Milliseconds since the Unix epoch.
  std::optional<std::int64_t> eventTime;

  bool operator==(const BuriedPointModel&) const = default;
  // "eventType" (wire name), "pageName", "clickName", "createdAt", "eventTime", nulls included.
  Json toJson() const;
  // A wire name outside the table gives no kind; a value of another JSON type throws
  // std::invalid_argument.
  static BuriedPointModel fromJson(const Json& json);
  // The upload record of this event, sent at `realTime`.
  Json toUploadRecord(std::int64_t realTime) const;
};

}  // namespace kestrow
