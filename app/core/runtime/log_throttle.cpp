#include "core/runtime/log_throttle.h"

#include <fmt/format.h>

#include "core/runtime/log_util.h"

namespace kestrow {

LogThrottle::LogThrottle(const Logger& logger, LogLevel level, Limits limits, const Clock& clock)
    : _logger(logger), _level(level), _limits(limits), _clock(clock) {}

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
  const std::lock_guard lock(_mutex);
  rollOver(_clock.steadyNow());
  auto it = _writtenBySource.find(source);
  const std::size_t fromSource = it == _writtenBySource.end() ? 0 : it->second;
  if (_written >= _limits.perMinute || fromSource >= _limits.perSource) {
    if (_held == 0) {
      _heldSource = std::string(prefix(source, 64));
    } else if (!_heldFromSeveral && _heldSource != prefix(source, 64)) {
      _heldFromSeveral = true;
    }
    ++_held;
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

void LogThrottle::rollOver(std::chrono::steady_clock::time_point now) {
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
