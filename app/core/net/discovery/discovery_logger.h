#pragma once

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

  // Writes the line to standard output and keeps it while fewer than 200 are kept.
  void addLog(const std::string& line);

  // "<prefix><alias> (<ip>, model: <model or null>)".
  static std::string deviceLine(const std::string& prefix, const Device& device);

 private:
  const Clock& _clock;
};

}  // namespace kestrow
