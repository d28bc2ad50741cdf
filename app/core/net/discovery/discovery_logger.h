#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/model/device.h"
#include "core/model/log_entry.h"
#include "core/runtime/clock.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The in-memory log of discovered devices: the first 200 lines of a run. Used on the core loop.
class DiscoveryLogger : public Notifier<std::vector<LogEntry>> {
 public:
  static constexpr std::size_t maxEntries = 200;

  explicit DiscoveryLogger(const Clock& clock = Clock::system()) : _clock(clock) {}

  // At most this many lines a minute reach standard output: a flood of announcements would print one
  // per datagram. The lines held back are counted in one line at the next minute.
  static constexpr std::size_t maxPrintedPerMinute = 60;

  // Writes the line to standard output and keeps it while fewer than 200 are kept.
  void addLog(const std::string& line);

  // "<prefix><alias> (<ip>, model: <model or null>)".
  static std::string deviceLine(const std::string& prefix, const Device& device);

 private:
  void print(const std::string& line);

  const Clock& _clock;
  std::chrono::steady_clock::time_point _minuteStart{};
  std::size_t _printed = 0;
  std::size_t _held = 0;
};

}  // namespace kestrow
