/*
 * Checks LogThrottle, which lets only a few lines per source address and a bounded number per
 * minute reach the log, then writes one count of what it held back. CapturedLines adds a sink that
 * keeps one logger's lines and opens the threshold to every level; it restores both when
 * destroyed. The tests move a FakeClock by hand. When the throttle is given an executor, it also
 * writes the count at the end of its minute without waiting for another call.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <mutex>

#include "core/runtime/clock.h"
#include "core/runtime/log_throttle.h"

namespace kestrow {
namespace {

// The lines of one logger, as the sinks receive them.
class CapturedLines {
 public:
  explicit CapturedLines(std::string logger) : _logger(std::move(logger)) {
    _saved = LogRoot::threshold();
    LogRoot::setThreshold(LogLevel::all);
    // lines() may read while a sink call appends, so both take the mutex. An error, when present,
    // is joined to the message after " | ".
    _id = LogRoot::addSink([this](const LogRecord& record) {
      if (record.loggerName != _logger) return;
      const std::lock_guard lock(_mutex);
      _lines.push_back(record.message + (record.error ? " | " + *record.error : std::string()));
    });
  }
  ~CapturedLines() {
    LogRoot::removeSink(_id);
    LogRoot::setThreshold(_saved);
  }
  std::vector<std::string> lines() {
    const std::lock_guard lock(_mutex);
    return _lines;
  }

 private:
  std::string _logger;
  LogLevel _saved;
  int _id;
  std::mutex _mutex;
  std::vector<std::string> _lines;
};

TEST(LogThrottle, a_flood_from_one_address_writes_a_few_lines_and_then_one_count) {
  CapturedLines captured("ThrottleOne");
  FakeClock clock;
  LogThrottle throttle(Logger::named("ThrottleOne"), LogLevel::warning, clock);
  for (int i = 0; i < 50'000; ++i) throttle.log("10.0.0.9", "Could not parse multicast message");
  // Of the 50 000 calls only perSource lines are written; the rest are counted.
  EXPECT_EQ(captured.lines().size(), LogThrottle::Limits{}.perSource);

  // After 61 s the next call falls in a new minute. It first writes the held count, 50 000 less
  // perSource; the expected 49997 means perSource is 3. Then it writes its own line.
  clock.advance(std::chrono::seconds(61));
  throttle.log("10.0.0.9", "Could not parse multicast message");
  const auto lines = captured.lines();
  ASSERT_EQ(lines.size(), LogThrottle::Limits{}.perSource + 2);
  EXPECT_EQ(lines[lines.size() - 2], "49997 more like this from 10.0.0.9 in the last minute");
  EXPECT_EQ(lines.back(), "Could not parse multicast message");
}

TEST(LogThrottle, many_addresses_together_are_held_to_the_minutes_bound) {
  CapturedLines captured("ThrottleMany");
  FakeClock clock;
  LogThrottle throttle(Logger::named("ThrottleMany"), LogLevel::warning, clock);
  // 3000 distinct addresses log once each; i / 250 and i % 250 give the last two octets.
  for (int i = 0; i < 3000; ++i)
    throttle.log("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250), "x");
  EXPECT_EQ(captured.lines().size(), LogThrottle::Limits{}.perMinute);
  throttle.flush();
  // flush writes the held count now. 2980 held back out of 3000 means perMinute is 20.
  EXPECT_EQ(captured.lines().back(), "2980 more like this from several sources in the last minute");
  // An honest device's single line in the next minute is written.
  clock.advance(std::chrono::minutes(1));
  // log returns true when it wrote the line, so a new minute gives a new source room again.
  EXPECT_TRUE(throttle.log("10.9.9.9", "y"));
}

// Given a loop, the count of a flood that stops is written when its minute ends, with no line after
// it; a throttle that goes before its minute ends leaves a timer that writes nothing.
TEST(LogThrottle, a_floods_count_is_written_when_its_minute_ends_and_never_after_the_throttle_goes) {
  CapturedLines captured("ThrottleTimed");
  FakeClock clock;
  boost::asio::io_context loop;
  // poll runs only handlers already due, without blocking. restart is needed because the context
  // stops once poll runs out of work.
  const auto settle = [&] {
    loop.restart();
    loop.poll();
  };
  {
    LogThrottle throttle(Logger::named("ThrottleTimed"), LogLevel::warning, {}, clock, loop.get_executor());
    for (int i = 0; i < 10; ++i) throttle.log("10.0.0.9", "x");
    settle();
    clock.advance(std::chrono::seconds(59));
    settle();
    // After 59 s only the three lines allowed per source are out; the count waits for the minute
    // to end.
    EXPECT_EQ(captured.lines().size(), 3u);
    clock.advance(std::chrono::seconds(1));
    settle();
    // At 60 s the timer writes the 10 calls less the 3 lines written as one count, with no new
    // call.
    EXPECT_EQ(captured.lines().back(), "7 more like this from 10.0.0.9 in the last minute");

    // A second flood starts a new minute, and the throttle is destroyed before it ends. The two
    // minutes that follow must add no line.
    for (int i = 0; i < 10; ++i) throttle.log("10.0.0.9", "x");
    settle();
  }
  const auto before = captured.lines().size();
  clock.advance(std::chrono::minutes(2));
  settle();
  EXPECT_EQ(captured.lines().size(), before);
}

TEST(LogThrottle, a_line_never_carries_a_whole_datagram) {
  CapturedLines captured("ThrottleLong");
  FakeClock clock;
  LogThrottle throttle(Logger::named("ThrottleLong"), LogLevel::warning, clock);
  const std::string datagram = "{\"alias\":\"" + std::string(60'000, 'A') + "\n";
  throttle.log("10.0.0.9", "Could not parse " + datagram, "syntax error; last read: '" + datagram + "'");
  const auto lines = captured.lines();
  ASSERT_EQ(lines.size(), 1u);
  // Message and error are each cut near maxTextBytes and the line notes the byte count. The
  // datagram's line break does not survive into the line, and the 64 leaves room for the separator
  // and the notes.
  EXPECT_LT(lines[0].size(), 2 * LogThrottle::maxTextBytes + 64);
  EXPECT_NE(lines[0].find("bytes)"), std::string::npos);
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
}

}  // namespace
}  // namespace kestrow
