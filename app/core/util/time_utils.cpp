/*
 * Builds chat time labels from local calendar fields. formattedTime picks the first matching label
 * among today, yesterday, the day before, this year and older, and shouldShowTime decides which
 * messages carry one.
 */
#include "core/util/time_utils.h"

#include <fmt/format.h>

namespace kestrow {
namespace {

std::tm local(std::time_t t) {
  std::tm out{};
  // The reentrant POSIX form writes into this call's own tm rather than a shared one.
  localtime_r(&t, &out);
  return out;
}

}  // namespace

bool TimeUtils::isSameDay(std::time_t a, std::time_t b) {
  const auto x = local(a);
  const auto y = local(b);
  return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

bool TimeUtils::isSameYear(std::time_t a, std::time_t b) {
  return local(a).tm_year == local(b).tm_year;
}

bool TimeUtils::isYesterday(std::time_t t, std::time_t now) {
  // Yesterday is the calendar day of the moment 24 hours before now, compared by year, month and
  // day.
  return isSameDay(t, now - 24 * 3600);
}

bool TimeUtils::isDayBeforeYesterday(std::time_t t, std::time_t now) {
  return isSameDay(t, now - 48 * 3600);
}

std::string TimeUtils::formattedTime(std::int64_t millis, const Clock& clock, const TextSource& texts) {
  // Floors toward negative infinity, so -1 ms maps to second -1 and not 0.
  const std::time_t t = static_cast<std::time_t>(millis / 1000 - (millis % 1000 < 0 ? 1 : 0));
  const std::time_t now = std::chrono::system_clock::to_time_t(clock.now());
  const auto d = local(t);
  const auto hm = fmt::format("{:02}:{:02}", d.tm_hour, d.tm_min);
  if (isSameDay(t, now)) return hm;
  if (isYesterday(t, now)) return texts("supplement.msg_time_yesterday") + " " + hm;
  if (isDayBeforeYesterday(t, now)) return texts("supplement.msg_time_before_yesterday") + " " + hm;
  if (isSameYear(t, now)) return fmt::format("{}-{} {}", d.tm_mon + 1, d.tm_mday, hm);
  return fmt::format("{:04}-{}-{} {}", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday, hm);
}

bool TimeUtils::shouldShowTime(const std::vector<std::int64_t>& sendTimes, std::size_t position) {
  if (position >= sendTimes.size()) return false;
  if (position + 1 == sendTimes.size()) return true;
  // Messages 299,999 ms apart truncate to 4 minutes and get no label; 300,000 ms gives 5 and does.
  const auto minutes = (sendTimes[position + 1] - sendTimes[position]) / 60'000;  // truncated
  return minutes > 4 || minutes < -4;
}

}  // namespace kestrow
