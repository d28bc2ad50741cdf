/*
 * Checks helpers that turn numbers into display text: file sizes in 1024 steps, remaining transfer
 * time, chat time labels, and whether a chat message gets a time label. The chat label tests set
 * TZ to UTC and call tzset so local-time formatting is fixed, and restore the old value
 * afterwards. They also pass a fake clock and a key function that returns keys unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/util/readable_file_size.h"
#include "core/util/time_utils.h"

namespace kestrow {
namespace {

TEST(ReadableFileSize, sizes_switch_units_on_1024_steps) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  for (const auto& c :
       {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KB"}, Case{1536, "1.5 KB"},
        Case{1'048'575, "1024.0 KB"}, Case{1'048'576, "1.0 MB"}, Case{1'073'741'823, "1024.0 MB"},
        Case{1'073'741'824, "1.0 GB"}, Case{5'000'000'000'000, "4656.6 GB"}}) {
    // From KB upward one decimal is kept, so 1,048,575 bytes rounds to 1024.0 KB before the switch
    // to MB. GB is the last unit.
    EXPECT_EQ(asReadableFileSize(c.bytes), c.text) << c.bytes;
  }
}

TEST(ReadableFileSize, remaining_time_reads_as_minutes_and_seconds) {
  // The second argument divided by the first gives whole seconds: 125 seconds read 2:05, and
  // 3600.999 seconds drop the fraction and read 60:00 instead of rolling into hours.
  EXPECT_EQ(getRemainingTime(1, 125), "2:05");
  EXPECT_EQ(getRemainingTime(1000, 3'600'999), "60:00");
  EXPECT_EQ(getRemainingTime(10, 5), "0:00");
  EXPECT_EQ(getRemainingTime(0, 100), "--:--");  // a stalled transfer does not crash the page
}

// The chat labels are local time; the tests pin the zone.
class ChatTimeLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    _savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (_savedTz) {
      setenv("TZ", _savedTz->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> _savedTz;
};

// Returns the key unchanged, so the labels show the translation keys themselves.
std::string echoKey(std::string_view key) {
  return std::string(key);
}

TEST_F(ChatTimeLabels, labels_depend_on_how_long_ago_the_message_was_sent) {
  // Now: 2024-03-10 12:00:00 UTC.
  FakeClock clock{std::chrono::system_clock::time_point{std::chrono::seconds(1'710'072'000)}};
  const std::int64_t now = 1'710'072'000'000;
  const std::int64_t hour = 3'600'000;
  // A time from the same day shows only hours and minutes.
  EXPECT_EQ(TimeUtils::formattedTime(now - 2 * hour + 5 * 60'000, clock, echoKey), "10:05");
  EXPECT_EQ(TimeUtils::formattedTime(now - 24 * hour, clock, echoKey), "supplement.msg_time_yesterday 12:00");
  EXPECT_EQ(TimeUtils::formattedTime(now - 48 * hour - hour, clock, echoKey),
            "supplement.msg_time_before_yesterday 11:00");
  // Older dates in the same year show month and day without zero padding, and a date in an earlier
  // year adds the year.
  EXPECT_EQ(TimeUtils::formattedTime(now - 30 * 24 * hour, clock, echoKey), "2-9 12:00");
  EXPECT_EQ(TimeUtils::formattedTime(1'678'190'700'000, clock, echoKey), "2023-3-7 12:05");
}

TEST(ChatTimeGaps, a_label_appears_after_five_quiet_minutes) {
  const std::int64_t t = 1'700'000'000'000;
  const std::vector<std::int64_t> times{t, t + 4 * 60'000 + 59'000, t + 9 * 60'000 + 59'000, t};
  EXPECT_FALSE(TimeUtils::shouldShowTime(times, 0));  // 4:59 later
  // The gap compared is to the next message in the list, and exactly five minutes already counts.
  EXPECT_TRUE(TimeUtils::shouldShowTime(times, 1));   // 5:00 later
  EXPECT_TRUE(TimeUtils::shouldShowTime(times, 2));   // 9:59 earlier
  EXPECT_TRUE(TimeUtils::shouldShowTime(times, 3));   // the last message
  EXPECT_FALSE(TimeUtils::shouldShowTime(times, 4));  // no such message
}

}  // namespace
}  // namespace kestrow
