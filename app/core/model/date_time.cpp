#include "core/model/date_time.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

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

// Writes `value` in exactly `width` digits (it has no more) and returns the end.
char* putDigits(char* out, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

// "2024-01-02<between>03:04:05.678", the fraction in six digits when it is not whole milliseconds;
// years outside 0 to 9999 as a sign and six digits. Written into a buffer: dates go out with every
// history entry and every offer, and three formatted pieces per date were most of an entry's cost.
std::size_t putCivil(char* buffer, const Civil& c, char between) {
  char* out = buffer;
  if (c.year >= 0 && c.year <= 9999) {
    out = putDigits(out, static_cast<std::uint64_t>(c.year), 4);
  } else {
    *out++ = c.year < 0 ? '-' : '+';
    const std::uint64_t year =
        c.year < 0 ? 0 - static_cast<std::uint64_t>(c.year) : static_cast<std::uint64_t>(c.year);
    out = putDigits(out, year, std::max(6, static_cast<int>(std::to_string(year).size())));
  }
  *out++ = '-';
  out = putDigits(out, static_cast<std::uint64_t>(c.month), 2);
  *out++ = '-';
  out = putDigits(out, static_cast<std::uint64_t>(c.day), 2);
  *out++ = between;
  out = putDigits(out, static_cast<std::uint64_t>(c.hour), 2);
  *out++ = ':';
  out = putDigits(out, static_cast<std::uint64_t>(c.minute), 2);
  *out++ = ':';
  out = putDigits(out, static_cast<std::uint64_t>(c.second), 2);
  *out++ = '.';
  if (c.micro % 1000 == 0) {
    out = putDigits(out, static_cast<std::uint64_t>(c.micro / 1000), 3);
  } else {
    out = putDigits(out, static_cast<std::uint64_t>(c.micro), 6);
  }
  return static_cast<std::size_t>(out - buffer);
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

namespace {

// The fields of an ISO 8601 text: [+-]YYYY[YY][-]MM[-]DD, then optionally a space or "T", hh, [:]mm,
// [:]ss, a fraction after "." or ",", and a zone ("Z", or +hh[[:]mm], either after an optional space),
// each part only after the one before it. Read by hand: offers carry two of these per file.
struct IsoFields {
  std::int64_t year = 0;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, micro = 0;
  bool zoned = false;
  int offsetMinutes = 0;  // east of UTC
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool readTwoDigits(std::string_view s, std::size_t& at, int& out) {
  if (at + 2 > s.size() || !isDigit(s[at]) || !isDigit(s[at + 1])) return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  at += 2;
  return true;
}

// A two-digit field that may follow a colon: present when a colon or a digit comes next.
bool readNextField(std::string_view s, std::size_t& at, int& out, bool& present) {
  present = at < s.size() && (s[at] == ':' || isDigit(s[at]));
  if (!present) return true;
  if (s[at] == ':') ++at;
  return readTwoDigits(s, at, out);
}

// Everything after the year, which must end the text. Each optional part is present exactly when its
// first character is there, so one pass decides.
bool readAfterYear(std::string_view s, std::size_t at, IsoFields& f) {
  if (at < s.size() && s[at] == '-') ++at;
  if (!readTwoDigits(s, at, f.month)) return false;
  if (at < s.size() && s[at] == '-') ++at;
  if (!readTwoDigits(s, at, f.day)) return false;
  if (at == s.size()) return true;
  if (s[at] != ' ' && s[at] != 'T') return false;
  ++at;
  if (!readTwoDigits(s, at, f.hour)) return false;
  bool present = false;
  if (!readNextField(s, at, f.minute, present)) return false;
  if (present) {
    if (!readNextField(s, at, f.second, present)) return false;
    if (present && at < s.size() && (s[at] == '.' || s[at] == ',')) {
      const std::size_t start = ++at;
      while (at < s.size() && isDigit(s[at])) ++at;
      if (at == start) return false;
      int scale = 100'000;
      for (std::size_t i = start; i < at && scale > 0; ++i, scale /= 10) f.micro += (s[i] - '0') * scale;
    }
  }
  if (at == s.size()) return true;
  if (s[at] == ' ') ++at;
  if (at == s.size()) return false;
  f.zoned = true;
  if (s[at] == 'z' || s[at] == 'Z') return at + 1 == s.size();
  if (s[at] != '+' && s[at] != '-') return false;
  const int sign = s[at] == '-' ? -1 : 1;
  ++at;
  int hours = 0;
  int minutes = 0;
  if (!readTwoDigits(s, at, hours) || !readNextField(s, at, minutes, present)) return false;
  f.offsetMinutes = sign * (hours * 60 + minutes);
  return at == s.size();
}

std::optional<IsoFields> readIsoFields(std::string_view s) {
  std::size_t digitsStart = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    digitsStart = 1;
  }
  std::size_t digits = 0;
  while (digitsStart + digits < s.size() && digits < 6 && isDigit(s[digitsStart + digits])) ++digits;
  // The year takes as many digits as it can (up to six) and gives them back when the rest does not
  // read otherwise: "2026120110" is the tenth of January 202612.
  for (std::size_t length = digits; length >= 4; --length) {
    IsoFields f;
    for (std::size_t i = 0; i < length; ++i) f.year = f.year * 10 + (s[digitsStart + i] - '0');
    if (negative) f.year = -f.year;
    if (readAfterYear(s, digitsStart + length, f)) return f;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DateTime> DateTime::tryParse(std::string_view text) {
  if (text.size() > 64) return std::nullopt;
  const std::optional<IsoFields> f = readIsoFields(text);
  if (!f) return std::nullopt;
  if (f->month < 1 || f->month > 12 || f->day < 1 || f->day > daysInMonth(f->year, f->month) ||
      f->hour > 23 || f->minute > 59 || f->second > 59) {
    return std::nullopt;
  }
  // Six-digit years reach past what 64 bits of microseconds hold; the exact range is checked below.
  if (f->year > 275760 || f->year < -271821) return std::nullopt;
  std::int64_t seconds = 0;
  if (!f->zoned) {
    seconds = localSecondsOf(f->year, f->month, f->day, f->hour, f->minute, f->second);
  } else {
    seconds = utcSecondsOf(f->year, f->month, f->day, f->hour, f->minute, f->second);
    seconds -= std::int64_t{f->offsetMinutes} * 60;
  }
  // The same range as the readers of milliseconds, so that every value they accept reads back from
  // its own text, and none past it does.
  const std::int64_t micros = seconds * microsPerSecond + f->micro;
  if (micros > maxMilliseconds * 1000 || micros < -maxMilliseconds * 1000) return std::nullopt;
  return DateTime(micros, f->zoned);
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
  return floorDiv(_micros, 1000);
}

std::chrono::system_clock::time_point DateTime::timePoint() const {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(_micros)));
}

std::string DateTime::toIso8601String() const {
  char buffer[48];
  std::size_t size = putCivil(buffer, civilOf(_micros, true), 'T');
  buffer[size++] = 'Z';
  return std::string(buffer, size);
}

std::string DateTime::toString() const {
  char buffer[48];
  std::size_t size = putCivil(buffer, civilOf(_micros, _utc), ' ');
  if (_utc) buffer[size++] = 'Z';
  return std::string(buffer, size);
}

}  // namespace kestrow
