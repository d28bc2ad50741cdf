#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// An instant with microsecond precision, marked as UTC or local time. The mark only changes how the
// instant is shown; two values are equal when they are the same instant with the same mark.
class DateTime {
 public:
  DateTime() = default;  // the epoch, UTC

  // Readers refuse instants further than this from the epoch (about 273,790 years).
  static constexpr std::int64_t maxMilliseconds = 8'640'000'000'000'000;

  static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = false);
  static DateTime fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc = false);
  static DateTime fromTimePoint(std::chrono::system_clock::time_point time, bool isUtc = false);
  // Calendar fields in UTC, or in the local zone.
  static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0, int microsecond = 0);
  static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);

  // ISO-8601: "2024-01-02", "2024-01-02T03:04:05", "20240102T030405.123456", with an optional zone
  // ("Z", "+01:00", "-0130", "+01"). Text without a zone is local time; with a zone the result is
  // UTC. Returns none for anything else.
  static std::optional<DateTime> tryParse(std::string_view text);

  std::int64_t microsecondsSinceEpoch() const { return _micros; }
  std::int64_t millisecondsSinceEpoch() const;
  bool isUtc() const { return _utc; }
  std::chrono::system_clock::time_point timePoint() const;

  DateTime toUtc() const { return fromMicrosecondsSinceEpoch(_micros, true); }
  DateTime toLocal() const { return fromMicrosecondsSinceEpoch(_micros, false); }
  bool isAtSameMomentAs(const DateTime& other) const { return _micros == other._micros; }

  // The wire form: converted to UTC, "2024-01-02T03:04:05.678Z", with three more digits when the
  // time has a microsecond part.
  std::string toIso8601String() const;
  // The calendar form in the value's own zone, "2024-01-02 03:04:05.678" (plus "Z" for UTC).
  std::string toString() const;

  bool operator==(const DateTime&) const = default;

 private:
  DateTime(std::int64_t micros, bool utc) : _micros(micros), _utc(utc) {}
  std::int64_t _micros = 0;
  bool _utc = true;
};

}  // namespace kestrow
