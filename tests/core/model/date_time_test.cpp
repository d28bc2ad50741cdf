/*
 * Tests DateTime formatting, parsing and its JSON mapping under a fixed TZ, so local times have
 * known offsets. The fixture sets TZ before each test and afterwards restores or removes it,
 * calling tzset each time so the C library rereads the zone. Cases cover the ISO 8601 wire form,
 * accepted and rejected parse input, round trips through toJson and fromJson, and numbers read as
 * milliseconds. They also cover the edge instants of the readable range, non-UTF-8 text and the
 * calendar form from toString.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/model/date_time.h"
#include "core/model/record_mapper.h"

namespace kestrow {
namespace {

// Local-time cases run in a fixed zone with daylight saving, so they mean the same on every machine.
class DateTimeTest : public ::testing::Test {
 protected:
  // Keeps the caller's TZ for TearDown. The rule puts local time one hour ahead of UTC in winter
  // and two in summer, as the local cases below expect.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    if (old != nullptr) _oldZone = old;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  // Without this the zone would leak into later tests in the same process. A TZ that was unset is
  // unset again rather than set to empty.
  void TearDown() override {
    if (_oldZone) {
      setenv("TZ", _oldZone->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was unset before the test.
  std::optional<std::string> _oldZone;
};

TEST_F(DateTimeTest, the_wire_form_is_utc_with_milliseconds_and_microseconds_when_present) {
  // Milliseconds are always written, and the microsecond digits only when present, e.g. 678 ms and
  // 9 µs give .678009.
  EXPECT_EQ(DateTime::utc(2024, 1, 2, 3, 4, 5, 678).toIso8601String(), "2024-01-02T03:04:05.678Z");
  EXPECT_EQ(DateTime::utc(2024, 1, 2, 3, 4, 5, 678, 9).toIso8601String(), "2024-01-02T03:04:05.678009Z");
  // Local noon in July is summer time, UTC+2, so it gives 10:00Z. In January it is UTC+1, so
  // 11:00Z.
  EXPECT_EQ(DateTime::local(2024, 7, 1, 12, 0, 0).toIso8601String(), "2024-07-01T10:00:00.000Z");
  EXPECT_EQ(DateTime::local(2024, 1, 1, 12, 0, 0).toIso8601String(), "2024-01-01T11:00:00.000Z");
  // A negative count lands on the previous millisecond, not toward zero.
  EXPECT_EQ(DateTime::fromMillisecondsSinceEpoch(-1, true).toIso8601String(), "1969-12-31T23:59:59.999Z");
}

TEST_F(DateTimeTest, parsing_accepts_iso_forms_with_and_without_zone) {
  // 00:30 at -00:30 is 01:00 UTC, which is 3,600,000,000 µs. A date without a time or zone is
  // local midnight, 23:00 UTC the day before, hence -3,600,000,000. 19700102 is likewise 23:00 UTC
  // on January 1, which is 82,800 s. The seven fraction digits 1234569 give 123456, so extra
  // digits are cut, not rounded.
  struct Case {
    const char* text;
    std::int64_t micros;
    bool utc;
  } cases[] = {
      {"1970-01-01T00:00:00.000Z", 0, true},
      {"1970-01-01T00:00:01.5Z", 1'500'000, true},
      {"1970-01-01T00:00:00.000001Z", 1, true},
      {"1970-01-01 01:00:00+01:00", 0, true},
      {"19700101T003000-0030", 3'600'000'000, true},
      {"1970-01-01T01:00:00", 0, false},
      {"1970-01-01", -3'600'000'000, false},
      // A comma before the fraction, digits past the microseconds dropped, a space before the zone.
      {"1970-01-01T00:00:00,1234569 Z", 123'456, true},
      // A compact date whose first six digits could be the year reads with a four-digit one.
      {"19700102", 82'800'000'000, false},
  };
  for (const auto& c : cases) {
    const auto parsed = DateTime::tryParse(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->microsecondsSinceEpoch(), c.micros) << c.text;
    EXPECT_EQ(parsed->isUtc(), c.utc) << c.text;
  }
  // Refused: trailing junk, a year out of range, a zone after a bare date, a partial minute, a
  // fraction on minutes, an empty fraction and a trailing space. A space is accepted only before a
  // zone.
  for (const char* bad :
       {"", "yesterday", "2024-13-01", "2024-02-30", "2024-01-01T25:00:00", "2024-01-01T10:00Zjunk",
        "+999999-01-01T00:00:00Z", "2024-01-01Z", "2024-01-01T10:0", "2024-01-01T10:00.5",
        "2024-01-01T10:00:00.Z", "2024-01-01T10:00:00 "}) {
    EXPECT_FALSE(DateTime::tryParse(bad)) << bad;
  }
}

TEST_F(DateTimeTest, values_survive_a_json_round_trip_as_the_same_instant) {
  for (const DateTime value :
       {DateTime::utc(2024, 2, 29, 23, 59, 59, 999, 1), DateTime::local(2024, 10, 27, 2, 30),
        DateTime::fromMicrosecondsSinceEpoch(-123'456'789, false),
        // The first and the last instant a reader takes, in the years -271821 and 275760.
        DateTime::fromMillisecondsSinceEpoch(-DateTime::maxMilliseconds),
        DateTime::fromMillisecondsSinceEpoch(DateTime::maxMilliseconds)}) {
    // Each value, local or UTC, comes back as UTC, so it equals value.toUtc() rather than value
    // itself.
    const DateTime back = fromJson<DateTime>(toJson(value));
    EXPECT_TRUE(back.isAtSameMomentAs(value)) << value.toIso8601String();
    EXPECT_TRUE(back.isUtc());
    EXPECT_EQ(back, value.toUtc());
  }
}

TEST_F(DateTimeTest, numbers_read_as_local_milliseconds_and_other_kinds_fail) {
  // A JSON number is a local millisecond count, and a fraction such as 1.6 gives 2.
  EXPECT_EQ(fromJson<DateTime>(Json(1500)), DateTime::fromMillisecondsSinceEpoch(1500, false));
  EXPECT_EQ(fromJson<DateTime>(Json(1.6)), DateTime::fromMillisecondsSinceEpoch(2, false));
  EXPECT_THROW(fromJson<DateTime>(Json(true)), DecodeError);
  // 9e18 ms lies past maxMilliseconds.
  EXPECT_THROW(fromJson<DateTime>(Json(9e18)), DecodeError);
  EXPECT_THROW(fromJson<DateTime>(Json::object()), DecodeError);
  EXPECT_THROW(fromJson<DateTime>(Json("soon")), DecodeError);
}

TEST_F(DateTimeTest, the_earliest_and_latest_readable_instants_read_back_from_their_own_text) {
  // Both ends, with their six-digit signed years, must parse from the text toJson writes. The same
  // counts read as JSON numbers give the same instant once converted to UTC.
  for (const std::int64_t millis : {-DateTime::maxMilliseconds, DateTime::maxMilliseconds}) {
    const DateTime value = DateTime::fromMillisecondsSinceEpoch(millis, true);
    const Json text = toJson(value);
    ASSERT_NO_THROW(fromJson<DateTime>(text)) << text;
    EXPECT_EQ(fromJson<DateTime>(text), value) << text;
    EXPECT_EQ(fromJson<DateTime>(Json(millis)).toUtc(), value) << text;
  }
  // Text just past the range is refused as the milliseconds are.
  for (const char* beyond : {"-271821-04-19T23:59:59.999Z", "-271821-04-20T00:00:00+00:01",
                             "+275760-09-13T00:00:00.001Z", "+275760-09-13T00:00:00.000001Z"}) {
    // Each lies one step outside the range: a millisecond or a microsecond beyond it, or a +00:01
    // offset that moves the earliest clock time a minute earlier.
    EXPECT_FALSE(DateTime::tryParse(beyond)) << beyond;
  }
}

TEST_F(DateTimeTest, text_that_is_not_utf8_fails_as_a_decode_error) {
  // The bytes make the string invalid UTF-8. Each decoder, numeric ones included, must report it
  // as DecodeError rather than as another exception.
  const Json text(std::string("20\xff\xfe-01-01"));
  EXPECT_THROW(fromJson<DateTime>(text), DecodeError);
  EXPECT_THROW(fromJson<double>(text), DecodeError);
  EXPECT_THROW(fromJson<std::int64_t>(text), DecodeError);
  EXPECT_THROW(fromJson<std::int64_t>(Json::array({text})), DecodeError);
}

TEST_F(DateTimeTest, the_calendar_form_is_shown_in_the_values_own_zone) {
  // Local values print in wall time without a zone suffix. UTC ones end in Z and show microseconds
  // only when present.
  EXPECT_EQ(DateTime::local(2024, 7, 1, 12, 0, 0, 5).toString(), "2024-07-01 12:00:00.005");
  EXPECT_EQ(DateTime::utc(2024, 7, 1, 12, 0, 0, 5, 7).toString(), "2024-07-01 12:00:00.005007Z");
}

}  // namespace
}  // namespace kestrow
