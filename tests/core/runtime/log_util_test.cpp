/*
 * Checks the log pipeline from record to file. It covers the console and file line formats and how
 * text from peers is escaped so one record cannot pass as several or turn itself around. It also
 * covers which level the command line lets through, and how a group of lines reaches sinks
 * together, including a group made later by whichever writer first needs it. Finally it checks how
 * LogFile appends, trims a file past maxBytes to its last thousand lines through a temporary file,
 * recreates a removed file and keeps lines whole under many threads.
 */
#include "core/runtime/log_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "core/runtime/keeping_log_sink.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A fixed local time: 2024-03-05 07:08:09 plus the given microseconds.
system_clock::time_point localTime(int micros) {
  // std::tm counts years from 1900 and months from 0. tm_isdst = -1 lets mktime settle daylight
  // saving, so the result is local time in any zone.
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 7;
  tm.tm_min = 8;
  tm.tm_sec = 9;
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm)) + microseconds(micros);
}

// One record's level, its microseconds past the fixed second, an optional error, and the console
// and file lines it must give.
struct LineCase {
  LogLevel level;
  int micros;
  std::optional<std::string> error;
  std::string console;
  std::string file;
};

// The fraction of the second has three digits when the microseconds are whole milliseconds and six
// otherwise: 123000 gives .123, 123456 gives .123456, 7 gives .000007. The console puts an error
// on a line of its own, while the file appends it after ": ".
TEST(LogLines, console_and_file_lines_follow_the_fixed_formats) {
  const std::vector<LineCase> cases = {
      {LogLevel::info, 123000, std::nullopt, "2024-03-05 07:08:09.123    [INFO] [Net] hello",
       "2024-03-05 07:08:09.123: [INFO] Net: hello\n"},
      {LogLevel::warning, 123456, std::nullopt, "2024-03-05 07:08:09.123456 [WARNING] [Net] hello",
       "2024-03-05 07:08:09.123456: [WARNING] Net: hello\n"},
      {LogLevel::severe, 0, std::string("boom"), "2024-03-05 07:08:09.000  [SEVERE] [Net] hello\nboom",
       "2024-03-05 07:08:09.000: [SEVERE] Net: hello: boom\n"},
      {LogLevel::fine, 7, std::nullopt, "2024-03-05 07:08:09.000007    [FINE] [Net] hello",
       "2024-03-05 07:08:09.000007: [FINE] Net: hello\n"},
      // Into the next second and back: the time of a second is worked out anew when it changes.
      {LogLevel::info, 1'000'001, std::nullopt, "2024-03-05 07:08:10.000001    [INFO] [Net] hello",
       "2024-03-05 07:08:10.000001: [INFO] Net: hello\n"},
      {LogLevel::info, 999'999, std::nullopt, "2024-03-05 07:08:09.999999    [INFO] [Net] hello",
       "2024-03-05 07:08:09.999999: [INFO] Net: hello\n"},
  };
  // Each case is checked against both formatters: only the file line ends in a line break.
  for (const auto& c : cases) {
    LogRecord record{c.level, "hello", "Net", localTime(c.micros), c.error, std::nullopt};
    EXPECT_EQ(formatConsoleLine(record), c.console);
    EXPECT_EQ(formatFileLine(record), c.file) << "the file line carries the reason on the same line";
  }
}

TEST(LogLines, a_line_break_in_a_peers_file_name_cannot_forge_a_log_line) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain name.txt", "plain name.txt"},
      {"a.txt\n2024-03-05 07:08:09.000: [SEVERE] Forged: x",
       "a.txt\\n2024-03-05 07:08:09.000: [SEVERE] Forged: x"},
      {"cr\rtab\tesc\x1b[31m", "cr\\x0Dtab\\x09esc\\x1B[31m"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
      {"h\xC3\xA9llo \\n", "h\xC3\xA9llo \\n"},
      // Reorder characters would turn the rest of the line around ("invoiceexe.pdf").
      {"invoice\xE2\x80\xAE"
       "fdp.exe",
       "invoice\\u202Efdp.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD \xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "\\u202A\\u202B\\u202C\\u202D \\u2066\\u2067\\u2068\\u2069"},
      // Line breaks of Unicode (next line, line and paragraph separators) would break the line in an
      // editor, and the other C1 controls act as escapes in a terminal (U+009B is ESC [).
      {"a\xC2\x85"
       "b\xE2\x80\xA8"
       "c\xE2\x80\xA9"
       "d\xC2\x9B"
       "31m\xC2\x80",
       "a\\u0085b\\u2028c\\u2029d\\u009B31m\\u0080"},
      // Other characters of that block stay, and so does a cut sequence at the end.
      {"a\xE2\x80\x94"
       "b\xE2\x80\xAF\xE2\x81\xA5\xE2\x80",
       "a\xE2\x80\x94"
       "b\xE2\x80\xAF\xE2\x81\xA5\xE2\x80"},
      // Latin-1 letters and signs (C2 A0 and up) stay, and so does a cut C2 at the end.
      {"\xC2\xA0\xC2\xA9 caf\xC3\xA9\xC2", "\xC2\xA0\xC2\xA9 caf\xC3\xA9\xC2"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escapeLogText(text), escaped);

  // The message carries the forging name and the error a line break. The file line must hold both
  // on its single line, and the console's one break is the one it puts before the error.
  LogRecord record{LogLevel::info, "Saving " + cases[1].first, "Receive", localTime(0), "x\ny", std::nullopt};
  const std::string file = formatFileLine(record);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << file;
  const std::string console = formatConsoleLine(record);
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << "only the error's own line: " << console;
}

// levelFromArguments reads the command line. With no flag, fine is held back and info passes. -v
// or --verbose anywhere among the arguments lets fine through, -V counts as no flag, and severe
// passes without a flag.
TEST(LogLevels, threshold_decides_what_reaches_the_sinks) {
  struct Case {
    std::vector<std::string> args;
    LogLevel record;
    bool passes;
  };
  const std::vector<Case> cases = {
      {{}, LogLevel::fine, false},     {{}, LogLevel::info, true},
      {{"-v"}, LogLevel::fine, true},  {{"a.txt", "--verbose"}, LogLevel::fine, true},
      {{"-V"}, LogLevel::fine, false}, {{}, LogLevel::severe, true},
  };
  // The threshold is shared by every logger, so it is saved here and put back after the cases.
  const auto saved = LogRoot::threshold();
  for (const auto& c : cases) {
    LogRoot::setThreshold(LogUtil::levelFromArguments(c.args));
    int seen = 0;
    // A sink counts what reaches it for this one record and is removed before the next case.
    const int id = LogRoot::addSink([&](const LogRecord&) { ++seen; });
    Logger::named("Threshold").log(c.record, "x");
    LogRoot::removeSink(id);
    EXPECT_EQ(seen == 1, c.passes) << logLevelName(c.record);
  }
  LogRoot::setThreshold(saved);
}

// logGroup gives each line a record of its own, all with one time, to every plain sink in order. A
// keeping sink takes the group in one call. An empty group, or one below the threshold, reaches no
// sink.
TEST(LogGroup, each_line_is_a_record_of_its_own_and_reaches_every_sink_in_order) {
  const auto saved = LogRoot::threshold();
  struct Seen {
    std::vector<std::string> messages;
    std::vector<system_clock::time_point> times;
  };
  Seen first, second;
  std::vector<std::size_t> groups;
  const auto keep = [](Seen& seen) {
    return [&seen](const LogRecord& record) {
      // Other loggers and levels can reach the same sinks, so only this logger's info lines are
      // kept.
      if (record.loggerName != "Group" || record.level != LogLevel::info) return;
      seen.messages.push_back(record.message);
      seen.times.push_back(record.time);
    };
  };
  const int a = LogRoot::addSink(keep(first));
  // The first callback takes single records and gets nothing here; the second takes a whole group
  // in one call.
  const int b = addKeepingLogSink([](const std::shared_ptr<const LogRecord>&) {},
                                  [&](const LogRecordGroup& records) { groups.push_back(records.size()); });
  const int c = LogRoot::addSink(keep(second));

  LogRoot::setThreshold(LogLevel::all);
  logGroup(Logger::named("Group"), LogLevel::info, {"one", "two", "", "four"});
  logGroup(Logger::named("Group"), LogLevel::info, {});
  LogRoot::setThreshold(LogLevel::warning);
  // Info is below the warning threshold set just above, so this group must reach no sink.
  logGroup(Logger::named("Group"), LogLevel::info, {"below the threshold"});
  LogRoot::setThreshold(saved);
  for (const int id : {a, b, c}) LogRoot::removeSink(id);

  const std::vector<std::string> expected = {"one", "two", "", "four"};
  for (const auto* seen : {&first, &second}) {
    EXPECT_EQ(seen->messages, expected);
    ASSERT_EQ(seen->times.size(), 4u);
    EXPECT_EQ(seen->times.front(), seen->times.back()) << "the lines of one moment";
  }
  EXPECT_EQ(groups, std::vector<std::size_t>{4}) << "a group sink takes the records in one call";
}

// logGroupLater logs a group whose lines a maker builds only when needed. A plain sink gets them
// as records of their own, in their place between the lines around them. A keeping sink that asks
// for the unmade form with the final true keeps one record whose lines are made once and shared. A
// maker that throws leaves one line naming the error.
TEST(LogGroup, lines_made_later_keep_their_place_and_time_and_are_made_once) {
  const auto saved = LogRoot::threshold();
  std::vector<std::string> plain;
  std::vector<std::shared_ptr<const LogRecord>> kept;
  const int a = LogRoot::addSink([&](const LogRecord& record) {
    if (record.loggerName == "Later") plain.push_back(record.message);
  });
  const int b = addKeepingLogSink(
      [&](const std::shared_ptr<const LogRecord>& record) {
        if (record->loggerName == "Later") kept.push_back(record);
      },
      [&](const LogRecordGroup& records) {
        for (const auto& record : records)
          if (record->loggerName == "Later") kept.push_back(record);
      },
      true);
  std::atomic<int> made{0};
  LogRoot::setThreshold(LogLevel::all);
  const auto& logger = Logger::named("Later");
  logGroup(logger, LogLevel::info, {"before"});
  logGroupLater(
      logger, LogLevel::info,
      [&] {
        ++made;
        // The second line carries a line break, which must come out escaped in the file line.
        return std::vector<std::string>{"one", "two\nforged"};
      },
      16);
  logGroupLater(
      logger, LogLevel::info, [&]() -> std::vector<std::string> { throw std::runtime_error("boom"); }, 16);
  logGroup(logger, LogLevel::info, {"after"});
  LogRoot::setThreshold(saved);
  for (const int id : {a, b}) LogRoot::removeSink(id);

  // A sink that cannot take them unmade gets the lines as records of their own, in place.
  EXPECT_EQ(plain, (std::vector<std::string>{"before", "one", "two\nforged",
                                             "<log lines could not be made: boom>", "after"}));
  // The keeping sink holds four records: before, the later group, the failed group and after.
  ASSERT_EQ(kept.size(), 4u);
  const auto& later = *kept[1];
  // The second record carries the lines still to be made rather than made ones.
  ASSERT_TRUE(later.deferred);
  // Made once, whichever thread asks first; the writers of file and console both read them.
  std::vector<std::thread> readers;
  // Four threads read at once, yet the counter shows the maker ran once.
  for (int i = 0; i < 4; ++i) readers.emplace_back([&] { EXPECT_EQ(later.deferred->lines().size(), 2u); });
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(made.load(), 1);
  const auto stamp = formatLogTimestamp(later.time);
  // Each made line is written with the group's one timestamp, and the break inside the second line
  // is escaped.
  EXPECT_EQ(formatFileLine(later), stamp + ": [INFO] Later: one\n" + stamp + ": [INFO] Later: two\\nforged\n")
      << "each line a line of its own, a line break in one written out";
}

// When a DeferredLogLines is asked for lines another thread is still making, it depends on the
// size given. Under waitedBytes, the writer makes its own copy into the spare vector. At or above
// it, the writer waits for the shared lines. Either way, once made, every later call returns the
// shared lines.
TEST(LogGroup, a_writer_that_finds_a_few_lines_being_made_makes_its_own_and_waits_for_many) {
  for (const std::size_t bytes : {std::size_t{4}, DeferredLogLines::waitedBytes}) {
    const bool waits = bytes >= DeferredLogLines::waitedBytes;
    std::promise<void> release;
    const auto released = release.get_future().share();
    std::atomic<int> calls{0};
    // The maker holds its first call until released, so the second writer finds the lines still
    // being made.
    const DeferredLogLines deferred(
        [&] {
          // The first maker is held until the other writer is done (or long enough to tell).
          if (calls++ == 0) released.wait_for(seconds(10));
          return std::vector<std::string>{"line"};
        },
        bytes);
    std::thread first([&] { EXPECT_EQ(deferred.lines(), std::vector<std::string>{"line"}); });
    while (calls.load() == 0) std::this_thread::yield();
    std::vector<std::string> spare;
    std::thread second([&] {
      // The address shows which way was taken: the shared vector means the writer waited, the
      // spare vector means it made its own.
      EXPECT_EQ(&deferred.lines(spare), waits ? &deferred.lines() : &spare);
      // The release comes only after the second writer has returned, which proves that it did not
      // wait.
      if (!waits) release.set_value();
    });
    if (waits) {
      // The second writer should be waiting now. 50 ms gives it time to make its own lines if it
      // were going to, which would raise calls to 2.
      std::this_thread::sleep_for(milliseconds(50));
      release.set_value();
    }
    second.join();
    first.join();
    // Two calls mean the second writer ran the maker itself.
    EXPECT_EQ(calls.load(), waits ? 1 : 2) << bytes;
    EXPECT_EQ(&deferred.lines(spare), &deferred.lines()) << "once made, the shared lines";
  }
}

class LogFileTest : public ::testing::Test {
 protected:
  // Each test gets a directory named by process id and test name, emptied first, so runs side by
  // side or a run left over cannot mix.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kestrow-log-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir / "velmora_logs.txt";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> lines() const {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  fs::path dir, path;
};

// maxBytes - 1 letters plus a line break make the file exactly maxBytes long, which is not past
// the limit. The write appends, giving maxBytes + 4 with "new\n".
TEST_F(LogFileTest, file_at_exactly_the_limit_still_gets_an_append) {
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(LogFile::maxBytes - 1, 'a') << '\n';
  }
  LogFile(path).write("new\n");
  EXPECT_EQ(fs::file_size(path), LogFile::maxBytes + 4);
}

// 1100 lines of about 10 000 bytes go past maxBytes. The write keeps the last 1000, those written
// for i = 100 to 1099, and adds the new one, 1001 in all. No temporary file remains afterwards.
TEST_F(LogFileTest, file_past_the_limit_keeps_its_last_thousand_lines_and_the_new_one) {
  {
    std::ofstream out(path, std::ios::binary);
    const std::string filler(10'000, 'x');
    for (int i = 0; i < 1100; ++i) out << i << filler << '\n';
  }
  ASSERT_GT(fs::file_size(path), LogFile::maxBytes);
  LogFile(path).write("new line\n");
  auto kept = lines();
  ASSERT_EQ(kept.size(), 1001u);
  EXPECT_EQ(kept.front().substr(0, 4), "100x");
  EXPECT_EQ(kept.back(), "new line");
  EXPECT_FALSE(fs::exists(dir / "velmora_logs.txt.tmp"));
}

// Trimming keeps the last thousand lines; three lines are fewer than that, so all three stay.
TEST_F(LogFileTest, few_very_long_lines_past_the_limit_are_all_kept) {
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 3; ++i) out << std::string(4 * 1024 * 1024, 'a' + i) << '\n';
  }
  LogFile(path).write("tail\n");
  auto kept = lines();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[2][0], 'c');
  EXPECT_EQ(kept[3], "tail");
}

// The cut text counts as a line, making 1101 old lines, so the kept thousand start at i = 101. The
// new record starts a line of its own instead of joining the cut one.
TEST_F(LogFileTest, a_last_line_cut_short_by_a_crash_is_kept_as_a_line_of_its_own) {
  {
    std::ofstream out(path, std::ios::binary);
    const std::string filler(10'000, 'x');
    for (int i = 0; i < 1100; ++i) out << i << filler << '\n';
    out << "cut sho";
  }
  LogFile(path).write("next\n");
  auto kept = lines();
  ASSERT_EQ(kept.size(), 1001u);
  EXPECT_EQ(kept.front().substr(0, 4), "101x");
  EXPECT_EQ(kept[999], "cut sho");
  EXPECT_EQ(kept.back(), "next");
}

// A LogFile that has already written still writes after its file is removed, into a new file
// holding only the new line.
TEST_F(LogFileTest, removed_log_file_is_created_again_by_the_next_record) {
  LogFile file(path);
  file.write("one\n");
  fs::remove(path);
  file.write("two\n");
  EXPECT_EQ(lines(), std::vector<std::string>{"two"});
}

// Eight threads write 200 lines each through one LogFile. All 1600 lines must come out, each being
// one thread's 100 letters whole.
TEST_F(LogFileTest, records_from_many_threads_stay_whole_lines) {
  auto file = std::make_shared<LogFile>(path);
  const int id = LogRoot::addSink([file](const LogRecord& r) {
    if (r.loggerName == "Concurrent") file->write(formatFileLine(r));
  });
  const auto saved = LogRoot::threshold();
  LogRoot::setThreshold(LogLevel::all);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i)
        Logger::named("Concurrent").info(std::string(100, static_cast<char>('a' + t)));
    });
  }
  for (auto& t : threads) t.join();
  LogRoot::removeSink(id);
  LogRoot::setThreshold(saved);

  auto all = lines();
  ASSERT_EQ(all.size(), 1600u);
  for (const auto& line : all) {
    // In the file format the message follows the last ": " of the line.
    auto message = line.substr(line.rfind(": ") + 2);
    ASSERT_EQ(message.size(), 100u) << line;
    EXPECT_EQ(message.find_first_not_of(message[0]), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kestrow
