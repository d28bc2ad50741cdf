/*
 * Keeps one process-wide root holding an atomic threshold, the sinks under one mutex and the named
 * loggers under another. A record that passes the threshold is wrapped in a shared pointer and
 * handed to every sink in turn while the sinks mutex is held, with exceptions swallowed. A group
 * of lines shares one allocation. A deferred record goes unmade to sinks that take it that way,
 * and is made once, on the logging thread, for any other sink. DeferredLogLines uses a three-state
 * atomic so that one thread makes the lines while others wait or make a private copy.
 */
#include "core/runtime/logger.h"

#include "core/runtime/keeping_log_sink.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrow {
namespace {

// `one` takes single records; `group`, when set, takes a whole group in one call; `takesDeferred`
// marks a sink that accepts records whose deferred lines are still unmade.
struct LogRootSink {
  int id;
  KeepingLogSink one;
  KeepingLogGroupSink group;
  bool takesDeferred = false;
};

struct Root {
  // Before set-up nothing passes below INFO; start-up lowers it to ALL at once.
  std::atomic<int> threshold{static_cast<int>(LogLevel::info)};
  std::mutex sinksMutex;
  std::vector<LogRootSink> sinks;
  // Ids only grow, so an id is not reused after its sink is removed.
  int nextId = 1;
  std::mutex loggersMutex;
  // Entries are never erased, so the reference `named` returns stays valid for the process;
  // std::less<> allows lookup without building a key string.
  std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
};

Root& root() {
  static Root* instance = new Root();  // never destroyed: loggers are used until the very end
  return *instance;
}

// Calls `deliver` on every sink under one lock: lines from several threads never interleave, and the
// file sink's trim never races an append. Logging never throws to the code that logs.
template <class Deliver>
void forEachSink(Deliver deliver) {
  auto& r = root();
  std::lock_guard lock(r.sinksMutex);
  for (auto& sink : r.sinks) {
    try {
      deliver(sink);
    } catch (...) {
    }
  }
}

void publishShared(const std::shared_ptr<const LogRecord>& record) {
  forEachSink([&](LogRootSink& sink) { sink.one(record); });
}

void deliverGroup(LogRootSink& sink, const LogRecordGroup& records) {
  if (sink.group) {
    sink.group(records);
    return;
  }
  // A record the sink refuses does not keep the rest of the group from it.
  for (const auto& record : records) {
    try {
      sink.one(record);
    } catch (...) {
    }
  }
}

void publishGroup(const LogRecordGroup& records) {
  forEachSink([&](LogRootSink& sink) { deliverGroup(sink, records); });
}

// The records of a group in one block, which the last of them to be written frees: one allocation
// per event instead of one per line.
LogRecordGroup groupOf(LogLevel level, const std::string& loggerName,
                       std::chrono::system_clock::time_point time, std::vector<std::string> messages) {
  auto block = std::make_shared<std::vector<LogRecord>>();
  block->reserve(messages.size());
  for (auto& message : messages)
    block->push_back(LogRecord{level, std::move(message), loggerName, time, std::nullopt, std::nullopt});
  LogRecordGroup records;
  records.reserve(block->size());
  // Each pointer shares ownership of the block but points at one record: for three messages, one
  // vector of three records and three pointers, and the vector is freed with the last of them.
  for (const auto& record : *block) records.emplace_back(block, &record);
  return records;
}

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::all:
      return "ALL";
    case LogLevel::fine:
      return "FINE";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warning:
      return "WARNING";
    case LogLevel::severe:
      return "SEVERE";
  }
  // Reached by an int cast to LogLevel that matches no enumerator.
  return "INFO";
}

const Logger& Logger::named(const std::string& name) {
  auto& r = root();
  std::lock_guard lock(r.loggersMutex);
  auto it = r.loggers.find(name);
  // Created under loggersMutex, so two threads asking for a new name at once get the same logger.
  if (it == r.loggers.end()) it = r.loggers.emplace(name, std::make_unique<Logger>(name)).first;
  return *it->second;
}

void Logger::log(LogLevel level, std::string message, std::optional<std::string> error,
                 std::optional<std::string> stackTrace) const {
  // Tested before anything is built, so a filtered record costs neither an allocation nor a clock
  // read.
  if (!LogRoot::isLoggable(level)) return;
  publishShared(std::make_shared<const LogRecord>(LogRecord{level, std::move(message), _name,
                                                            std::chrono::system_clock::now(),
                                                            std::move(error), std::move(stackTrace)}));
}

namespace {

std::vector<std::string> makeLines(const DeferredLogLines::Make& make) {
  try {
    return make();
  } catch (const std::exception& e) {
    return {std::string("<log lines could not be made: ") + e.what() + ">"};
  } catch (...) {
    return {"<log lines could not be made>"};
  }
}

}  // namespace

bool DeferredLogLines::tryMake() const {
  int expected = unmade;
  // Only the thread whose exchange moves unmade to making builds the lines; any other returns true
  // if they are already made, false while someone is making them.
  if (!_state.compare_exchange_strong(expected, making, std::memory_order_acquire)) return expected == made;
  _lines = makeLines(_make);
  _state.store(made, std::memory_order_release);
  _state.notify_all();
  return true;
}

const std::vector<std::string>& DeferredLogLines::lines() const {
  while (!tryMake()) _state.wait(making, std::memory_order_acquire);
  return _lines;
}

const std::vector<std::string>& DeferredLogLines::lines(std::vector<std::string>& spare) const {
  // Example: bytes 2000 is below 65536, so a thread that finds the lines being made builds its own
  // copy in `spare` instead of sleeping.
  if (_bytes >= waitedBytes) return lines();
  if (tryMake()) return _lines;
  spare = makeLines(_make);
  return spare;
}

void logGroup(const Logger& logger, LogLevel level, std::vector<std::string> messages) {
  // An empty list publishes nothing.
  if (messages.empty() || !LogRoot::isLoggable(level)) return;
  publishGroup(groupOf(level, logger.name(), std::chrono::system_clock::now(), std::move(messages)));
}

void logGroupLater(const Logger& logger, LogLevel level, DeferredLogLines::Make make, std::size_t bytes) {
  if (!LogRoot::isLoggable(level)) return;
  const auto time = std::chrono::system_clock::now();
  const auto record = std::make_shared<const LogRecord>(
      LogRecord{level,
                {},
                logger.name(),
                time,
                std::nullopt,
                std::nullopt,
                std::make_shared<const DeferredLogLines>(std::move(make), bytes)});
  // The lines are made here only for a sink that cannot take them unmade (none in the app).
  std::optional<LogRecordGroup> made;
  forEachSink([&](LogRootSink& sink) {
    if (sink.takesDeferred) {
      sink.one(record);
      return;
    }
    // Made at most once for all sinks, and only when the first sink that cannot take deferred
    // records is reached; this may wait for another thread while the sinks lock is held.
    if (!made) made = groupOf(level, logger.name(), time, record->deferred->lines());
    // Lines that came out empty are not delivered at all.
    if (!made->empty()) deliverGroup(sink, *made);
  });
}

void LogRoot::setThreshold(LogLevel level) {
  root().threshold = static_cast<int>(level);
}

LogLevel LogRoot::threshold() {
  return static_cast<LogLevel>(root().threshold.load());
}

bool LogRoot::isLoggable(LogLevel level) {
  // Numeric comparison: with the threshold at INFO (800), WARNING (900) passes and FINE (500) does
  // not.
  return static_cast<int>(level) >= root().threshold.load();
}

int LogRoot::addSink(LogSink sink) {
  // A plain sink is adapted to the shared-pointer form by dereferencing each record it gets.
  return addKeepingLogSink(
      [sink = std::move(sink)](const std::shared_ptr<const LogRecord>& record) { sink(*record); });
}

int addKeepingLogSink(KeepingLogSink sink, KeepingLogGroupSink groupSink, bool takesDeferred) {
  auto& r = root();
  std::lock_guard lock(r.sinksMutex);
  r.sinks.push_back(LogRootSink{r.nextId, std::move(sink), std::move(groupSink), takesDeferred});
  return r.nextId++;
}

void LogRoot::removeSink(int id) {
  auto& r = root();
  std::lock_guard lock(r.sinksMutex);
  // An unknown id removes nothing.
  std::erase_if(r.sinks, [id](const LogRootSink& s) { return s.id == id; });
}

void LogRoot::publish(const LogRecord& record) {
  // Copied into a shared record so that sinks may keep it after this call.
  publishShared(std::make_shared<const LogRecord>(record));
}

}  // namespace kestrow
