/*
 * Keeps discovery log lines. Each line is escaped, printed to standard output under a per-minute
 * cap, and appended to the notifier's state until 200 entries are held. The minute window runs on
 * the steady clock, while kept entries are stamped with wall-clock time.
 */
#include "core/net/discovery/discovery_logger.h"

#include <cstdio>

#include <fmt/format.h>

#include "core/runtime/log_util.h"

namespace kestrow {

void DiscoveryLogger::addLog(const std::string& raw) {
  // Lines name peers by what they announce: one entry stays one line.
  const std::string line = escapeLogText(raw);
  print(line);
  // Once 200 entries are held, later lines are still printed but are not kept.
  if (state()->size() >= maxEntries) return;
  update([&](std::vector<LogEntry>& entries) {
    entries.push_back(LogEntry{DateTime::fromTimePoint(_clock.now()), line});
  });
}

void DiscoveryLogger::print(const std::string& line) {
  const auto now = _clock.steadyNow();
  // With 61 lines in one minute, the 61st is counted in `_held`; the first line after the minute
  // first prints "1 more discovery lines", then itself.
  if (_printed == 0 || now - _minuteStart >= std::chrono::minutes(1)) {
    if (_held > 0)
      std::fputs(fmt::format("{} more discovery lines in the last minute\n", _held).c_str(), stdout);
    _minuteStart = now;
    _printed = 0;
    _held = 0;
  }
  if (_printed >= maxPrintedPerMinute) {
    ++_held;
    return;
  }
  ++_printed;
  std::fputs((line + "\n").c_str(), stdout);
}

std::string DiscoveryLogger::deviceLine(const std::string& prefix, const Device& device) {
  return prefix + device.alias + " (" + device.ip + ", model: " + device.deviceModel.value_or("null") + ")";
}

}  // namespace kestrow
