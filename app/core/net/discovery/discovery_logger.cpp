#include "core/net/discovery/discovery_logger.h"

#include <cstdio>

#include "core/runtime/log_util.h"

namespace kestrow {

void DiscoveryLogger::addLog(const std::string& raw) {
  // Lines name peers by what they announce: one entry stays one line.
  const std::string line = escapeLogText(raw);
  std::fputs((line + "\n").c_str(), stdout);
  if (state()->size() >= maxEntries) return;
  update([&](std::vector<LogEntry>& entries) {
    entries.push_back(LogEntry{DateTime::fromTimePoint(_clock.now()), line});
  });
}

std::string DiscoveryLogger::deviceLine(const std::string& prefix, const Device& device) {
  return prefix + device.alias + " (" + device.ip + ", model: " + device.deviceModel.value_or("null") + ")";
}

}  // namespace kestrow
