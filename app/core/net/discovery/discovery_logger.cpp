#include "core/net/discovery/discovery_logger.h"

#include <cstdio>

namespace kestrow {

void DiscoveryLogger::addLog(const std::string& line) {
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
