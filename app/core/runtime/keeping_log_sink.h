#pragma once

#include <functional>
#include <memory>

#include "core/runtime/log_group.h"
#include "core/runtime/logger.h"

namespace kestrow {

// A sink that keeps the record beyond the call (to write it on a thread of its own) takes it shared:
// a message of megabytes is then never copied for it. It joins the log root's sinks, in the same
// order and under the same lock; `LogRoot::removeSink` removes it.
using KeepingLogSink = std::function<void(const std::shared_ptr<const LogRecord>&)>;
// Takes the records of one `logGroup` call at once (a writer queues them under one lock of its own);
// a sink without it gets them one by one.
using KeepingLogGroupSink = std::function<void(const LogRecordGroup&)>;
// A sink that `takesDeferred` gets a `logGroupLater` event as one record whose lines are still to be
// made (`LogRecord::deferred`); any other sink gets the lines made, as records of their own.
int addKeepingLogSink(KeepingLogSink sink, KeepingLogGroupSink groupSink = nullptr,
                      bool takesDeferred = false);

}  // namespace kestrow
