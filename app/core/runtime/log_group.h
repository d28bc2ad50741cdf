#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/runtime/logger.h"

namespace kestrow {

// Records published together, in order.
using LogRecordGroup = std::vector<std::shared_ptr<const LogRecord>>;

// Logs each message as a record of its own of `logger` at `level`, in order: what a component writes
// as several lines about one event (a request, its answer). They are stamped with one time, the
// moment of the event, and pass the sinks in one go: one lock for all of them instead of one per line,
// which a caller that logs thousands of lines per event (an offer's answer) would otherwise pay each
// time, on its own thread.
void logGroup(const Logger& logger, LogLevel level, std::vector<std::string> messages);

}  // namespace kestrow
