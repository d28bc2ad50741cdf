/*
 * Decides per call whether a peer-caused line is written or only counted, keeping one minute's
 * counts under a mutex. Each log call first rolls the window over when its minute has ended, which
 * writes the held count. With a summary executor, the first held line of a minute also spawns a
 * coroutine that sleeps until that minute's end and reports through the shared Anchor, which the
 * destructor clears.
 */
#include "core/runtime/log_throttle.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/runtime/clock_timer.h"
#include "core/runtime/log_util.h"

namespace kestrow {

LogThrottle::LogThrottle(const Logger& logger, LogLevel level, Limits limits, const Clock& clock)
    : _logger(logger), _level(level), _limits(limits), _clock(clock) {}

LogThrottle::LogThrottle(const Logger& logger, LogLevel level, Limits limits, const Clock& clock,
                         boost::asio::any_io_executor summaryExecutor)
    : _logger(logger),
      _level(level),
      _limits(limits),
      _clock(clock),
      _summaryExecutor(std::move(summaryExecutor)),
      _anchor(std::make_shared<Anchor>()) {
  _anchor->throttle = this;
}

LogThrottle::~LogThrottle() {
  // Only a throttle built with an executor has an anchor.
  if (!_anchor) return;
  const std::lock_guard lock(_anchor->mutex);
  _anchor->throttle = nullptr;
}

std::string LogThrottle::prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return escapeLogText(text);
  std::size_t cut = maxBytes;
  // Back to the start of a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return escapeLogText(text.substr(0, cut)) + fmt::format("... ({} bytes)", text.size());
}

bool LogThrottle::log(std::string_view source, std::string_view message,
                      std::optional<std::string_view> error) {
  if (!LogRoot::isLoggable(_level)) return false;
  std::unique_lock lock(_mutex);
  rollOver(_clock.steadyNow());
  auto it = _writtenBySource.find(source);
  const std::size_t fromSource = it == _writtenBySource.end() ? 0 : it->second;
  // With the default limits, a fourth line from one source in a minute is held even if only three
  // lines were written in all.
  if (_written >= _limits.perMinute || fromSource >= _limits.perSource) {
    const bool first = _held == 0;
    if (first) {
      _heldSource = std::string(prefix(source, 64));
    } else if (!_heldFromSeveral && _heldSource != prefix(source, 64)) {
      _heldFromSeveral = true;
    }
    ++_held;
    const auto due = _windowStart + window;
    lock.unlock();
    if (first) summariseAt(due);
    return false;
  }
  ++_written;
  if (it == _writtenBySource.end()) {
    _writtenBySource.emplace(std::string(source), 1);
  } else {
    ++it->second;
  }
  std::optional<std::string> reason;
  if (error) reason = prefix(*error);
  _logger.log(_level, prefix(message), std::move(reason));
  return true;
}

void LogThrottle::flush() {
  const std::lock_guard lock(_mutex);
  summarise();
}

void LogThrottle::summariseAt(std::chrono::steady_clock::time_point due) {
  if (!_summaryExecutor) return;
  boost::asio::co_spawn(
      _summaryExecutor,
      [](std::shared_ptr<Anchor> anchor, const Clock& clock,
         std::chrono::steady_clock::time_point due) -> boost::asio::awaitable<void> {
        // Measured once the timer starts: a clock moved meanwhile shortens the wait.
        auto wait = sleepFor(clock, std::chrono::ceil<std::chrono::milliseconds>(due - clock.steadyNow()));
        co_await std::move(wait);
        const std::lock_guard lock(anchor->mutex);
        if (anchor->throttle) anchor->throttle->summariseEnded();
      }(_anchor, _clock, due),
      boost::asio::detached);
}

void LogThrottle::summariseEnded() {
  const std::lock_guard lock(_mutex);
  // If log has since rolled into a new minute, that minute is not over and nothing is written; its
  // own timer reports it.
  if (_started && _clock.steadyNow() - _windowStart >= window) summarise();
}

void LogThrottle::rollOver(std::chrono::steady_clock::time_point now) {
  // The held count is written before the counters reset, so it lands before the new minute's first
  // line.
  if (_started && now - _windowStart < window) return;
  summarise();
  _started = true;
  _windowStart = now;
  _written = 0;
  _writtenBySource.clear();
}

void LogThrottle::summarise() {
  if (_held == 0) return;
  const std::string from = _heldFromSeveral ? std::string("several sources") : _heldSource;
  _logger.log(_level, fmt::format("{} more like this from {} in the last minute", _held, from));
  _held = 0;
  _heldSource.clear();
  _heldFromSeveral = false;
}

}  // namespace kestrow
