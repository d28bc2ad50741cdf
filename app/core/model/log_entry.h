#pragma once

#include <string>

#include "core/model/date_time.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// One line of an in-memory log, stamped with the local time it was added.
struct LogEntry {
  DateTime timestamp;
  std::string log;

  bool operator==(const LogEntry&) const = default;
};
KESTROW_RECORD(LogEntry, (timestamp, log))

// "LogEntry(timestamp: <local calendar time>, log: <line>)".
inline std::string toString(const LogEntry& entry) {
  return "LogEntry(timestamp: " + entry.timestamp.toLocal().toString() + ", log: " + entry.log + ")";
}

}  // namespace kestrow
