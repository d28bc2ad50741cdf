#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/runtime/clock.h"
#include "core/runtime/logger.h"

namespace kestrow {

// Log lines that a peer can cause at will, once per packet or request (a malformed datagram, an
// announcement past a limit): written while they are few, summarised once they repeat. In each
// minute the first `perSource` lines from one source and the first `perMinute` lines in all are
// written; the others are counted, and the first line after the minute (or `flush`) says how many
// there were: "N more like this from <source> in the last minute". Every text is cut to a short
// prefix, so a line never carries a whole datagram. Safe to use from any thread.
//
// Given an executor, the count is written when its minute ends (a timer of `clock` on that executor),
// so that a flood's count reaches the log even when nothing follows it. The throttle may go on any
// thread: a timer that ends meanwhile does nothing.
class LogThrottle {
 public:
  static constexpr std::size_t maxTextBytes = 160;
  static constexpr std::chrono::seconds window{60};

  struct Limits {
    std::size_t perSource = 3;
    std::size_t perMinute = 20;
  };

  LogThrottle(const Logger& logger, LogLevel level, Limits limits, const Clock& clock = Clock::system());
  LogThrottle(const Logger& logger, LogLevel level, const Clock& clock = Clock::system())
      : LogThrottle(logger, level, Limits{}, clock) {}
  LogThrottle(const Logger& logger, LogLevel level, Limits limits, const Clock& clock,
              boost::asio::any_io_executor summaryExecutor);
  ~LogThrottle();
  LogThrottle(const LogThrottle&) = delete;
  LogThrottle& operator=(const LogThrottle&) = delete;

  // Writes the line or counts it; true if it was written.
  bool log(std::string_view source, std::string_view message, std::optional<std::string_view> error = {});
  // Writes the summary of the minute under way now, if lines were held back.
  void flush();

  // `text` cut to `maxBytes` at a character boundary, with "..." and the full length when cut.
  static std::string prefix(std::string_view text, std::size_t maxBytes = maxTextBytes);

 private:
  void rollOver(std::chrono::steady_clock::time_point now);
  void summarise();
  // Writes the count at `due` (the end of the minute whose first line was held), given an executor.
  void summariseAt(std::chrono::steady_clock::time_point due);
  // The timer's end: the count, if the minute it was set for is over and was not told yet.
  void summariseEnded();

  const Logger& _logger;
  LogLevel _level;
  Limits _limits;
  const Clock& _clock;
  std::mutex _mutex;
  std::chrono::steady_clock::time_point _windowStart{};
  bool _started = false;
  std::size_t _written = 0;
  // Lines written per source in this minute; bounded by `perMinute`, since only written ones count.
  std::map<std::string, std::size_t, std::less<>> _writtenBySource;
  std::size_t _held = 0;
  std::string _heldSource;  // the source of the lines held back, or empty when there were several
  bool _heldFromSeveral = false;
  boost::asio::any_io_executor _summaryExecutor;
  // What a timer holds on to: the destructor empties it under its lock, so a timer that ends while or
  // after the throttle goes does nothing, and one that is writing holds the destructor back.
  struct Anchor {
    std::mutex mutex;
    LogThrottle* throttle = nullptr;
  };
  std::shared_ptr<Anchor> _anchor;
};

}  // namespace kestrow
