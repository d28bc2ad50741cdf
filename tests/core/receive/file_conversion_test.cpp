/*
 * Tests CrossFileConverters, which turn a history entry, a local file or a picked file into a
 * CrossFile. It also tests ClearCacheAction, which runs a list of clearing steps. The clear-cache
 * test catches the action's warning through a log sink registered on LogRoot and removed once the
 * action has finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "core/net/files/clear_cache_action.h"
#include "core/net/files/cross_file_converters.h"
#include "core/runtime/logger.h"
#include "receive_test_support.h"

namespace kestrow {
namespace {

using namespace receivetest;

TEST(CrossFileConvertersTest, a_history_entry_sent_again_keeps_its_name_size_and_path) {
  // The fourth field, 0, becomes the last-modified time as epoch milliseconds in UTC, and the
  // upper-case extension is still typed as pdf.
  const CrossFile file = CrossFileConverters::fileInfoToCrossFile({"Report.PDF", 42, "/data/Report.PDF", 0});
  EXPECT_EQ(file.name, "Report.PDF");
  EXPECT_EQ(file.fileType, FileType::pdf);
  EXPECT_EQ(file.size, 42);
  EXPECT_EQ(file.path, "/data/Report.PDF");
  ASSERT_TRUE(file.lastModified);
  EXPECT_TRUE(file.lastModified->isUtc());
  EXPECT_EQ(*file.lastModified, DateTime::fromMillisecondsSinceEpoch(0, true));
}

TEST(CrossFileConvertersTest, a_local_file_converts_with_its_size_and_a_name_without_extension_is_other) {
  TempDir dir;
  writeFile(dir.path() / "README", "12345");
  // The name and type come from the path, and a name with no extension is typed other.
  const CrossFile file = CrossFileConverters::fileToCrossFile((dir.path() / "README").string());
  EXPECT_EQ(file.name, "README");
  EXPECT_EQ(file.fileType, FileType::other);
  EXPECT_EQ(file.size, 5);
  EXPECT_TRUE(file.lastModified && file.lastModified->isUtc());
  EXPECT_TRUE(file.lastAccessed.has_value());
  // A missing path throws instead of giving a zero-sized file.
  EXPECT_THROW(CrossFileConverters::fileToCrossFile((dir.path() / "gone").string()), std::exception);

  const CrossFile picked = CrossFileConverters::pickedToCrossFile(
      {(dir.path() / "README").string(), "Shown name.txt", std::nullopt});
  EXPECT_EQ(picked.name, "Shown name.txt");
  EXPECT_EQ(picked.fileType, FileType::other);  // typed by the path, not the shown name
  // A picked file gets no last-accessed time, unlike one converted from disk.
  EXPECT_FALSE(picked.lastAccessed);
}

TEST(ClearCacheActionTest, every_clearing_runs_and_a_failing_one_only_logs) {
  std::atomic<int> ran{0};
  std::vector<std::string> warnings;
  std::mutex mutex;
  // The mutex guards warnings in case the sink runs on the thread that executes the steps; records
  // from other loggers are ignored.
  const int sink = LogRoot::addSink([&](const LogRecord& record) {
    std::lock_guard lock(mutex);
    if (record.loggerName == "ClearCacheAction") warnings.push_back(record.message);
  });
  // ran reaching 2 while get() returns normally shows that a throwing step is caught and logged,
  // and the other step still runs.
  ClearCacheAction action{{[&] { ++ran; },
                           [&] {
                             ++ran;
                             throw std::runtime_error("disk gone");
                           }}};
  action.dispatch().get();
  // The sink is removed only after get(), so no record from the action is missed.
  LogRoot::removeSink(sink);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Failed to clear cache: disk gone"}));
}

}  // namespace
}  // namespace kestrow
