#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

// Levels with the numeric values the log lines and thresholds are defined by.
enum class LogLevel : int { all = 0, fine = 500, info = 800, warning = 900, severe = 1000 };

const char* logLevelName(LogLevel level);

// The lines of one event, made by whoever first needs them, once: a log writer's thread, so that
// the thread that logs an event of many lines (a request and its answer, thousands of them a second
// in a transfer) does not spend its time formatting them.
class DeferredLogLines {
 public:
  using Make = std::function<std::vector<std::string>()>;

  // `bytes`: about what the lines will take, for the writers' bound on what waits.
  DeferredLogLines(Make make, std::size_t bytes) : _make(std::move(make)), _bytes(bytes) {}

  // The lines, made on the first call from any thread; a call while another thread makes them waits
  // for it. A `make` that throws leaves one line that says so.
  const std::vector<std::string>& lines() const;
  // The same, but a call while another thread makes them makes its own in `spare` instead of
  // waiting: the log writers reach each record at about the same moment, and a wait costs each of
  // them a sleep and a wake-up, more than making a request's few lines twice. Lines of `waitedBytes`
  // or more (an offer's answer, a line per file) are waited for rather than made twice.
  const std::vector<std::string>& lines(std::vector<std::string>& spare) const;
  static constexpr std::size_t waitedBytes = 64 * 1024;
  std::size_t bytes() const { return _bytes; }

 private:
  enum State : int { unmade, making, made };
  // Makes the shared lines if nobody has started to; false if another thread has.
  bool tryMake() const;

  mutable std::atomic<int> _state{unmade};
  Make _make;  // called from any thread, possibly at once: what it captures is only read
  mutable std::vector<std::string> _lines;
  std::size_t _bytes;
};

struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string message;
  std::string loggerName;
  std::chrono::system_clock::time_point time;
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;
  // When set, the record stands for these lines, each written as a record of its own with this one's
  // level, logger and time; `message` is then empty.
  std::shared_ptr<const DeferredLogLines> deferred;
};

using LogSink = std::function<void(const LogRecord&)>;

// A named logger. Loggers are not hierarchical: the root threshold applies to all of them and every
// record that passes it reaches every sink. Safe to use from any thread.
class Logger {
 public:
  // The logger of this name, created on first use and kept for the life of the process.
  static const Logger& named(const std::string& name);

  const std::string& name() const { return _name; }

  void log(LogLevel level, std::string message, std::optional<std::string> error = std::nullopt,
           std::optional<std::string> stackTrace = std::nullopt) const;
  void fine(std::string message) const { log(LogLevel::fine, std::move(message)); }
  void info(std::string message) const { log(LogLevel::info, std::move(message)); }
  void warning(std::string message, std::optional<std::string> error = std::nullopt) const {
    log(LogLevel::warning, std::move(message), std::move(error));
  }
  void severe(std::string message, std::optional<std::string> error = std::nullopt) const {
    log(LogLevel::severe, std::move(message), std::move(error));
  }

  explicit Logger(std::string name) : _name(std::move(name)) {}

 private:
  std::string _name;
};

// The root of the logging tree: threshold and sinks.
class LogRoot {
 public:
  static void setThreshold(LogLevel level);
  static LogLevel threshold();
  static bool isLoggable(LogLevel level);
  // Sinks are never removed in production; tests remove theirs through the returned id.
  static int addSink(LogSink sink);
  static void removeSink(int id);
  static void publish(const LogRecord& record);
};

}  // namespace kestrow
