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

// As `logGroup` with the lines `make` returns, stamped with this moment and in this place among the
// records, but made later, on the thread that first writes them (see `DeferredLogLines`): what
// `make` captures must stay valid and unchanged on any thread. `bytes`: about what the lines take.
void logGroupLater(const Logger& logger, LogLevel level, DeferredLogLines::Make make, std::size_t bytes);

}  // namespace kestrow
