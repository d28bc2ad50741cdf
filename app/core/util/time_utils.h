#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "core/runtime/clock.h"
#include "core/util/text_source.h"

namespace kestrow {

// Time labels of the chat view, in local time.
class TimeUtils {
 public:
  // "14:05" today, "Yesterday 14:05", "The day before yesterday 14:05", "3-7 14:05" this year,
  // else "2023-3-7 14:05".
  static std::string formattedTime(std::int64_t millis, const Clock& clock, const TextSource& texts);

  // Whether the message at `position` gets a time label: the last one always, the others when the
  // next message was sent more than 4 whole minutes before or after. `sendTimes` are the messages'
  // send times in milliseconds, in list order.
  static bool shouldShowTime(const std::vector<std::int64_t>& sendTimes, std::size_t position);

  static bool isSameDay(std::time_t a, std::time_t b);
  static bool isSameYear(std::time_t a, std::time_t b);
  static bool isYesterday(std::time_t t, std::time_t now);
  static bool isDayBeforeYesterday(std::time_t t, std::time_t now);
};

}  // namespace kestrow
