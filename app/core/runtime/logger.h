#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace kestrow {

// Levels with the numeric values the log lines and thresholds are defined by.
enum class LogLevel : int { all = 0, fine = 500, info = 800, warning = 900, severe = 1000 };

const char* logLevelName(LogLevel level);

struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string message;
  std::string loggerName;
  std::chrono::system_clock::time_point time;
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;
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
