#include "core/runtime/log_util.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "core/runtime/keeping_log_sink.h"
#include "core/runtime/log_writer.h"

namespace kestrow {
namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::filesystem::path>& logFilePath() {
  static std::optional<std::filesystem::path> path;
  return path;
}

std::mutex& setupMutex() {
  static std::mutex m;
  return m;
}

// The writers of the sinks, for `flush` and the end of the process. Never destroyed: a thread may log
// while static objects are torn down.
std::vector<std::shared_ptr<LogWriter>>& writers() {
  static auto* list = new std::vector<std::shared_ptr<LogWriter>>();
  return *list;
}

// The writers as they are now; what is done with them happens outside the set-up lock.
std::vector<std::shared_ptr<LogWriter>> currentWriters() {
  std::lock_guard lock(setupMutex());
  return writers();
}

void finishWriting() {
  for (const auto& writer : currentWriters()) writer->stop();
}

// Called with the set-up lock held.
std::shared_ptr<LogWriter> addWriter(LogWriter::Output output) {
  static std::once_flag atExit;
  // The lines of the last moments before a normal exit still reach the file and the console.
  std::call_once(atExit, [] { std::atexit(finishWriting); });
  auto writer = std::make_shared<LogWriter>(std::move(output));
  writers().push_back(writer);
  return writer;
}

// A writer's batch formatted end to end. The buffers are kept from batch to batch, so that writing
// thousands of lines a second allocates nothing on the writer's thread (its allocations would
// contend with the threads that log); one that an offer's megabytes made large is let go.
struct FormattedRun {
  static constexpr std::size_t keptBytes = 64 * 1024;
  std::string text;
  std::vector<std::size_t> ends;

  void clear() {
    if (text.capacity() > keptBytes) {
      std::string().swap(text);
      std::vector<std::size_t>().swap(ends);
      return;
    }
    text.clear();
    ends.clear();
  }
};

// Hands the record to the writer, which formats and writes it on its own thread (and makes the lines
// of a deferred event there).
int addWritingSink(const std::shared_ptr<LogWriter>& writer) {
  return addKeepingLogSink(
      [writer](const std::shared_ptr<const LogRecord>& record) {
        writer->post(record);
        // What an error reports must not be lost if the process ends badly right after.
        if (record->level >= LogLevel::severe) writer->flush();
      },
      [writer](const LogRecordGroup& records) {
        writer->postAll(records);
        if (std::any_of(records.begin(), records.end(),
                        [](const auto& record) { return record->level >= LogLevel::severe; }))
          writer->flush();
      },
      true);
}

}  // namespace

void appendLogTimestamp(std::string& out, std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  auto seconds = static_cast<std::time_t>(micros / 1'000'000);
  auto fraction = micros % 1'000'000;
  if (fraction < 0) {
    fraction += 1'000'000;
    --seconds;
  }
  // Lines come by the thousand a second in a transfer: the local date and time of a second are
  // worked out once per second on each writing thread, the fraction is written digit by digit.
  thread_local std::time_t cachedSecond = std::numeric_limits<std::time_t>::min();
  thread_local std::string cachedText;
  if (seconds != cachedSecond) {
    std::tm local{};
    localtime_r(&seconds, &local);
    cachedText = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.", local.tm_year + 1900, local.tm_mon + 1,
                             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    cachedSecond = seconds;
  }
  out += cachedText;
  const auto appendThree = [&out](long long value) {
    const char digits[3] = {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
                            static_cast<char>('0' + value % 10)};
    out.append(digits, 3);
  };
  appendThree(fraction / 1000);
  if (fraction % 1000 != 0) appendThree(fraction % 1000);
}

std::string formatLogTimestamp(std::chrono::system_clock::time_point time) {
  std::string text;
  appendLogTimestamp(text, time);
  return text;
}

namespace {

// A character beyond ASCII written out as \uXXXX: a C1 control (U+0080 to U+009F; U+0085 ends a
// line), a line or paragraph separator (U+2028, U+2029), or a directional embedding, override or
// isolate (U+202A to U+202E, U+2066 to U+2069; the same as the file name cleaner's, which
// core/util/utf8, a layer above this one, reads there).
struct EscapedCharacter {
  char32_t code = 0;
  std::size_t length = 0;
};

// The character of that kind whose UTF-8 bytes start at `at`, else a length of 0.
EscapedCharacter escapedCharacterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // U+0080..U+009F are C2 80..9F.
  if (lead == 0xC2) {
    if (text.size() - at < 2) return {};
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < 0x80 || second > 0x9F) return {};
    return {second, 2};
  }
  // U+2028..U+202E are E2 80 A8..AE, U+2066..U+2069 are E2 81 A6..A9.
  if (lead != 0xE2 || text.size() - at < 3) return {};
  const auto second = static_cast<unsigned char>(text[at + 1]);
  const auto third = static_cast<unsigned char>(text[at + 2]);
  const bool separatorOrOverride = second == 0x80 && third >= 0xA8 && third <= 0xAE;
  const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;
  if (!separatorOrOverride && !isolate) return {};
  return {static_cast<char32_t>(0x2000 | ((second & 0x3F) << 6) | (third & 0x3F)), 3};
}

// Appends `text` with line breaks, control characters, separators and reorder characters written out.
// A line without any (nearly every line, and the megabytes of an offer's text) goes in with one copy.
void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out.reserve(out.size() + text.size());
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u >= 0x20 && u != 0x7F && u != 0xC2 && u != 0xE2) continue;
    if (u == 0xC2 || u == 0xE2) {
      // A peer's name with an override would show the rest of its line turned around in a viewer
      // ("invoice<U+202E>fdp.exe" as "invoiceexe.pdf"), and one with a separator or U+0085 would
      // break it in an editor: written out as \uXXXX instead.
      const auto escaped = escapedCharacterAt(text, i);
      if (escaped.length == 0) continue;
      out.append(text.data() + plain, i - plain);
      plain = i + escaped.length;
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(escaped.code >> shift) & 0xF];
      i += escaped.length - 1;
      continue;
    }
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    if (u == '\n') {
      out += "\\n";
    } else {
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 0xF];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
}

}  // namespace

std::string escapeLogText(std::string_view text) {
  std::string out;
  appendEscaped(out, text);
  return out;
}

namespace {

// Calls `line` with each message the record stands for: its own, or the lines of a deferred event
// (made now, on the writer's thread, if no other writer made them yet).
template <class Line>
void forEachMessage(const LogRecord& record, Line line) {
  if (!record.deferred) {
    line(std::string_view(record.message));
    return;
  }
  // Each writer keeps the spare it makes the lines in when another writer is making them.
  thread_local std::vector<std::string> spare;
  for (const auto& message : record.deferred->lines(spare)) line(std::string_view(message));
  spare.clear();
}

void appendConsoleMessage(std::string& out, const LogRecord& record, std::string_view message) {
  appendLogTimestamp(out, record.time);
  // The level in brackets, right-aligned in nine columns.
  const std::string_view level = logLevelName(record.level);
  out += ' ';
  if (level.size() + 2 < 9) out.append(9 - (level.size() + 2), ' ');
  out += '[';
  out += level;
  out += "] [";
  out += record.loggerName;
  out += "] ";
  // Messages and errors carry peer texts; only the trace is ours and may span lines.
  appendEscaped(out, message);
  if (record.error) {
    out += '\n';
    appendEscaped(out, *record.error);
  }
  if (record.stackTrace) {
    out += '\n';
    out += *record.stackTrace;
  }
}

void appendFileMessage(std::string& out, const LogRecord& record, std::string_view message) {
  appendLogTimestamp(out, record.time);
  out += ": [";
  out += logLevelName(record.level);
  out += "] ";
  out += record.loggerName;
  out += ": ";
  appendEscaped(out, message);
  // The file is what a person reads after the fact: a failure's reason stays on its line, escaped as
  // the message is (the console gives it a line of its own).
  if (record.error && !record.error->empty()) {
    out += ": ";
    appendEscaped(out, *record.error);
  }
  out += '\n';
}

// The console lines of a record, one after the other, without a line break after the last.
void appendConsoleLine(std::string& out, const LogRecord& record) {
  bool first = true;
  forEachMessage(record, [&](std::string_view message) {
    if (!first) out += '\n';
    first = false;
    appendConsoleMessage(out, record, message);
  });
}

}  // namespace

std::string formatConsoleLine(const LogRecord& record) {
  std::string line;
  appendConsoleLine(line, record);
  return line;
}

std::string formatFileLine(const LogRecord& record) {
  std::string line;
  forEachMessage(record, [&](std::string_view message) { appendFileMessage(line, record, message); });
  return line;
}

LogFile::~LogFile() {
  if (_fd >= 0) ::close(_fd);
}

bool LogFile::openCurrent(std::uintmax_t& size) {
  struct stat onDisk {};
  const bool exists = ::stat(_path.c_str(), &onDisk) == 0;
  struct stat open {};
  if (_fd >= 0 && exists && ::fstat(_fd, &open) == 0 && open.st_ino == onDisk.st_ino &&
      open.st_dev == onDisk.st_dev) {
    size = static_cast<std::uintmax_t>(onDisk.st_size);
    return true;
  }
  if (_fd >= 0) ::close(_fd);
  // A file removed while we run is simply created again.
  _fd = ::open(_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (_fd < 0 || ::fstat(_fd, &open) != 0) return false;
  size = static_cast<std::uintmax_t>(open.st_size);
  return true;
}

void LogFile::write(const std::string& line) {
  const std::size_t end = line.size();
  writeRun(line, std::span(&end, 1));
}

bool LogFile::append(std::string_view text) {
  return writeAll(_fd, text.data(), text.size());
}

void LogFile::writeLines(std::span<const std::string> lines) {
  std::string text;
  std::vector<std::size_t> ends;
  ends.reserve(lines.size());
  for (const auto& line : lines) {
    text += line;
    ends.push_back(text.size());
  }
  writeRun(text, ends);
}

void LogFile::writeRun(std::string_view text, std::span<const std::size_t> ends) {
  try {
    std::uintmax_t size = 0;
    if (!openCurrent(size)) return;
    // The lines that fit below the limit go out in one write; the size is counted here rather than
    // asked of the file again.
    std::size_t from = 0, line = 0;
    for (const auto end : ends) {
      if (size <= maxBytes) {
        size += end - line;
        line = end;
        continue;
      }
      if (!append(text.substr(from, line - from))) return;
      trimAndWrite(text.substr(line, end - line));
      from = line = end;
      if (!openCurrent(size)) return;
    }
    append(text.substr(from, line - from));
  } catch (...) {
    // A failed write drops these records; the next ones try again.
  }
}

namespace {

bool readAllAt(int fd, char* data, std::size_t size, std::uintmax_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uintmax_t>(n);
  }
  return true;
}

constexpr std::size_t trimPiece = 64 * 1024;

// Where the last `count` lines of the file's first `size` bytes begin (0 when it holds no more),
// read backwards a piece at a time: a trim costs what it keeps, not the file's size. The line feed
// that ends the last line begins no line; a last line cut short (a crash mid-write) is a line.
std::optional<std::uintmax_t> lastLinesStart(int fd, std::uintmax_t size, std::size_t count,
                                             std::vector<char>& buffer) {
  std::uintmax_t end = size;
  std::size_t found = 0;
  bool last = true;
  while (end > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), end));
    const std::uintmax_t from = end - n;
    if (!readAllAt(fd, buffer.data(), n, from)) return std::nullopt;
    for (std::size_t i = n; i-- > 0;) {
      const bool feed = buffer[i] == '\n';
      if (feed && !last && ++found == count) return from + i + 1;
      last = false;
    }
    end = from;
  }
  return 0;
}

}  // namespace

void LogFile::trimAndWrite(std::string_view line) {
  // The last lines are copied as they stand, found from the end: memory stays bounded by a piece,
  // whatever the size of the file or of what is kept.
  const auto temp = std::filesystem::path(_path).concat(".tmp");
  const int in = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  if (ok && in >= 0) {
    struct stat info {};
    std::vector<char> buffer(trimPiece);
    const auto size = ::fstat(in, &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    // An unreadable log keeps nothing of itself, as an empty one would.
    std::uintmax_t from = lastLinesStart(in, size, keptLines, buffer).value_or(size);
    char lastByte = '\n';
    while (ok && from < size) {
      const auto n = static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), size - from));
      ok = readAllAt(in, buffer.data(), n, from) && writeAll(out, buffer.data(), n);
      lastByte = buffer[n - 1];
      from += n;
    }
    if (ok && lastByte != '\n') ok = writeAll(out, "\n", 1);
  }
  if (in >= 0) ::close(in);
  if (ok) ok = writeAll(out, line.data(), line.size());
  if (out >= 0 && ::close(out) != 0) ok = false;
  // Written to a temporary file and renamed over the log, so a crash mid-trim never empties it.
  if (!ok || ::rename(temp.c_str(), _path.c_str()) != 0) ::unlink(temp.c_str());
}

void LogUtil::init(const std::filesystem::path& documentsDir) {
  std::lock_guard lock(setupMutex());
  std::filesystem::create_directories(documentsDir);
  auto path = documentsDir / fileName;
  if (!std::filesystem::exists(path)) {
    std::ofstream create(path, std::ios::binary | std::ios::app);
  }
  const bool exists = std::filesystem::exists(path);
  std::printf("isLogFileExists:%s\n", exists ? "true" : "false");
  std::fflush(stdout);
  if (!exists) throw std::runtime_error("Cannot create the log file " + path.string());
  logFilePath() = path;
  LogRoot::setThreshold(LogLevel::all);
  auto file = std::make_shared<LogFile>(path);
  addWritingSink(addWriter([file, run = FormattedRun()](const LogWriter::Batch& records) mutable {
    for (const auto& record : records) {
      forEachMessage(*record, [&](std::string_view message) {
        appendFileMessage(run.text, *record, message);
        run.ends.push_back(run.text.size());
      });
    }
    file->writeRun(run.text, run.ends);
    run.clear();
  }));
}

void LogUtil::initLogger(LogLevel level) {
  LogRoot::setThreshold(level);
  std::lock_guard lock(setupMutex());
  addWritingSink(addWriter([run = FormattedRun()](const LogWriter::Batch& records) mutable {
    for (const auto& record : records) {
      appendConsoleLine(run.text, *record);
      run.text += '\n';
    }
    // Through the standard stream, which the few direct diagnostic prints share.
    std::fwrite(run.text.data(), 1, run.text.size(), stdout);
    std::fflush(stdout);
    run.clear();
  }));
}

void LogUtil::flush() {
  for (const auto& writer : currentWriters()) writer->flush();
}

void LogUtil::log(const std::string& message) {
  Logger::named("AppLogger").info(message);
}

std::optional<std::filesystem::path> LogUtil::exportLogFile() {
  std::lock_guard lock(setupMutex());
  return logFilePath();
}

LogLevel LogUtil::levelFromArguments(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "-v" || a == "--verbose") return LogLevel::all;
  }
  return LogLevel::info;
}

}  // namespace kestrow
