#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/runtime/logger.h"

namespace kestrow {

// A text made safe to write into one log line: a line feed becomes the two characters \n, every other
// control character of C0 and DEL the four characters \xNN, and a C1 control (U+0080 to U+009F), a
// line or paragraph separator (U+2028, U+2029) or a directional embedding, override or isolate (U+202A
// to U+202E, U+2066 to U+2069) the six characters \uXXXX. Peers choose file names, aliases and
// messages; raw, a line break in one of them (U+0085 and the separators are line breaks to many
// editors and viewers) would forge a log line of its own, and an override would turn the rest of its
// line around. Other bytes from 0x80 up are left alone (UTF-8 stays readable).
std::string escapeLogText(std::string_view text);

// Timestamp of a log line: local "YYYY-MM-DD HH:MM:SS.mmm", plus three microsecond digits when
// they are not zero.
std::string formatLogTimestamp(std::chrono::system_clock::time_point time);
void appendLogTimestamp(std::string& out, std::chrono::system_clock::time_point time);
// "2024-01-02 03:04:05.678    [INFO] [Name] message" plus error and trace lines. A deferred record
// gives one such line for each of its lines (the writers append them to a buffer they keep).
std::string formatConsoleLine(const LogRecord& record);
// "2024-01-02 03:04:05.678: [INFO] Name: message\n", the same way; a record with an error ends its
// line with ": " and the error (no trace).
std::string formatFileLine(const LogRecord& record);

// The file sink: appends one line; past the size limit the file is cut down to its last lines first.
class LogFile {
 public:
  static constexpr std::uintmax_t maxBytes = 10 * 1024 * 1024;
  static constexpr std::size_t keptLines = 1000;

  explicit LogFile(std::filesystem::path path) : _path(std::move(path)) {}
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  const std::filesystem::path& path() const { return _path; }
  // Never throws; a failed write drops this one line. Not for concurrent use (the log root serialises
  // its sinks).
  void write(const std::string& line);
  // The same for a run of lines, each tested against the size limit as if written alone, appended
  // with as few writes as the limit allows. A failed write drops the rest of the run.
  void writeLines(std::span<const std::string> lines);
  // The same for lines laid end to end in `text`, each ending at the offset given in `ends`.
  void writeRun(std::string_view text, std::span<const std::size_t> ends);

 private:
  void trimAndWrite(std::string_view line);
  bool append(std::string_view text);
  // The file stays open between lines; a file removed or replaced meanwhile is opened again.
  bool openCurrent(std::uintmax_t& size);
  std::filesystem::path _path;
  int _fd = -1;
};

// Process-wide logging set-up.
class LogUtil {
 public:
  static constexpr const char* fileName = "velmora_logs.txt";

  // Resolves the log file in `documentsDir`, creates it, sets the threshold to ALL and subscribes the
  // file sink. Throws when the file cannot be created.
  static void init(const std::filesystem::path& documentsDir);
  // Sets the threshold and subscribes the console sink (standard output).
  static void initLogger(LogLevel level);
  // Both sinks write on threads of their own (see LogWriter); this returns once every record logged
  // before it is in the file and on standard output. A SEVERE record does it by itself, and the end of
  // the process does it for whatever is left.
  static void flush();
  // One-line trace at INFO on "AppLogger".
  static void log(const std::string& message);
  static std::optional<std::filesystem::path> exportLogFile();
  // ALL with "-v" or "--verbose" among the arguments, else INFO.
  static LogLevel levelFromArguments(const std::vector<std::string>& args);
};

}  // namespace kestrow
