#include "core/model/date_time.h"

#include <cmath>
#include <ctime>
#include <regex>

#include <fmt/format.h>

namespace kestrow {
namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;

struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second, micro;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

Civil civilOf(std::int64_t micros, bool utc) {
  std::int64_t seconds = floorDiv(micros, microsPerSecond);
  const int micro = static_cast<int>(micros - seconds * microsPerSecond);
  if (!utc) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) != nullptr) seconds += tm.tm_gmtoff;
  }
  const std::int64_t days = floorDiv(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  Civil c{};
  civilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(secondOfDay / 3600);
  c.minute = static_cast<int>(secondOfDay % 3600 / 60);
  c.second = static_cast<int>(secondOfDay % 60);
  c.micro = micro;
  return c;
}

std::int64_t utcSecondsOf(std::int64_t year, int month, int day, int hour, int minute, int second) {
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Seconds since the epoch of a wall-clock time in the local zone.
std::int64_t localSecondsOf(std::int64_t year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return utcSecondsOf(year, month, day, hour, minute, second);
  return static_cast<std::int64_t>(t);
}

int daysInMonth(std::int64_t year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::string yearText(std::int64_t year) {
  if (year >= 0 && year <= 9999) return fmt::format("{:04}", year);
  return fmt::format("{}{:06}", year < 0 ? '-' : '+', year < 0 ? -year : year);
}

std::string fractionText(int micro) {
  if (micro % 1000 == 0) return fmt::format("{:03}", micro / 1000);
  return fmt::format("{:06}", micro);
}

}  // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc) {
  return DateTime(micros, isUtc);
}

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc) {
  return DateTime(millis * 1000, isUtc);
}

DateTime DateTime::fromTimePoint(std::chrono::system_clock::time_point time, bool isUtc) {
  return DateTime(std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count(),
                  isUtc);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond) {
  return DateTime(utcSecondsOf(year, month, day, hour, minute, second) * microsPerSecond +
                      millisecond * 1000 + microsecond,
                  true);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond) {
  return DateTime(localSecondsOf(year, month, day, hour, minute, second) * microsPerSecond +
                      millisecond * 1000 + microsecond,
                  false);
}

std::optional<DateTime> DateTime::tryParse(std::string_view text) {
  // Peer input: bound the length before the pattern runs.
  if (text.size() > 64) return std::nullopt;
  static const std::regex pattern(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, pattern)) return std::nullopt;
  auto number = [&](int group, int fallback) {
    return m[group].matched ? std::stoi(m[group].str()) : fallback;
  };
  const std::int64_t year = std::stoll(m[1].str());
  const int month = number(2, 1);
  const int day = number(3, 1);
  const int hour = number(4, 0);
  const int minute = number(5, 0);
  const int second = number(6, 0);
  int micro = 0;
  if (m[7].matched) {
    std::string digits = m[7].str().substr(0, 6);
    digits.resize(6, '0');
    micro = std::stoi(digits);
  }
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  // Six-digit years reach past what 64 bits of microseconds hold. These are the years of the first and
  // last instants allowed; the exact bound is checked on the seconds below.
  if (year > 275760 || year < -271821) return std::nullopt;
  std::int64_t seconds = 0;
  if (!m[8].matched) {
    seconds = localSecondsOf(year, month, day, hour, minute, second);
  } else {
    seconds = utcSecondsOf(year, month, day, hour, minute, second);
    if (m[9].matched) {
      const int offsetMinutes = number(10, 0) * 60 + number(11, 0);
      seconds -= (m[9].str() == "-" ? -1 : 1) * offsetMinutes * 60;
    }
  }
  if (seconds > maxMilliseconds / 1000 || seconds < -maxMilliseconds / 1000) return std::nullopt;
  return DateTime(seconds * microsPerSecond + micro, m[8].matched);
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
  return floorDiv(_micros, 1000);
}

std::chrono::system_clock::time_point DateTime::timePoint() const {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(_micros)));
}

std::string DateTime::toIso8601String() const {
  const Civil c = civilOf(_micros, true);
  return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}.{}Z", yearText(c.year), c.month, c.day, c.hour,
                     c.minute, c.second, fractionText(c.micro));
}

std::string DateTime::toString() const {
  const Civil c = civilOf(_micros, _utc);
  return fmt::format("{}-{:02}-{:02} {:02}:{:02}:{:02}.{}{}", yearText(c.year), c.month, c.day, c.hour,
                     c.minute, c.second, fractionText(c.micro), _utc ? "Z" : "");
}

}  // namespace kestrow
