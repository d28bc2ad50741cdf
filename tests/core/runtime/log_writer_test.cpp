#include "core/runtime/log_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "core/runtime/log_util.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const LogRecord> record(std::string message) {
  return std::make_shared<const LogRecord>(
      LogRecord{LogLevel::info, std::move(message), "Writer", std::chrono::system_clock::now(), {}, {}});
}

// The messages an output received. The output runs on the writer's thread; the test reads it
// after `flush` or `stop`, which order those writes before the read.
struct Recorded {
  std::mutex mutex;
  std::vector<std::string> lines;

  LogWriter::Output output() {
    return [this](const LogWriter::Batch& batch) {
      std::lock_guard lock(mutex);
      for (const auto& r : batch) lines.push_back(r->message);
    };
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

TEST(LogWriter, keeps_each_threads_order_and_loses_nothing_when_it_stops) {
  // A bound of one byte holds every poster back until the writer took the waiting records.
  for (const std::size_t bound : {LogWriter::defaultMaxQueuedBytes, std::size_t{1}}) {
    Recorded recorded;
    {
      LogWriter writer(recorded.output(), bound);
      std::vector<std::thread> threads;
      for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&writer, t] {
          for (int i = 0; i < 500; ++i) writer.post(record(std::to_string(t) + ":" + std::to_string(i)));
        });
      }
      for (auto& thread : threads) thread.join();
      // Destroyed at once, without a flush: whatever still waits is written first.
    }
    const auto lines = recorded.all();
    ASSERT_EQ(lines.size(), 2000u) << "bound " << bound;
    std::vector<int> next(4, 0);
    for (const auto& line : lines) {
      const int t = line[0] - '0';
      ASSERT_EQ(line, std::to_string(t) + ":" + std::to_string(next[t])) << "bound " << bound;
      ++next[t];
    }
  }
}

TEST(LogWriter, flush_waits_for_every_earlier_line_and_a_stopped_writer_writes_at_once) {
  Recorded recorded;
  std::promise<void> open;
  auto gate = open.get_future().share();
  LogWriter writer([&, gate](const LogWriter::Batch& batch) {
    gate.wait();  // the destination is slow: nothing is written before the test opens it
    recorded.output()(batch);
  });
  for (int i = 0; i < 100; ++i) writer.post(record("line " + std::to_string(i)));
  auto flushed = std::async(std::launch::async, [&] { writer.flush(); });
  open.set_value();
  flushed.get();
  auto lines = recorded.all();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 99");

  writer.stop();
  writer.post(record("after the end"));
  EXPECT_EQ(recorded.all().back(), "after the end") << "written on the caller's thread, not queued";
  writer.flush();  // returns at once
}

TEST(LogWriter, a_group_keeps_its_order_and_waits_for_room_record_by_record) {
  // A bound of one byte lets one record wait at a time: a group must not slip past it whole.
  for (const std::size_t bound : {LogWriter::defaultMaxQueuedBytes, std::size_t{1}}) {
    Recorded recorded;
    std::size_t largestBatch = 0;  // touched by the writer's thread only, read after it ended
    {
      LogWriter writer(
          [&](const LogWriter::Batch& batch) {
            largestBatch = std::max(largestBatch, batch.size());
            recorded.output()(batch);
          },
          bound);
      std::vector<std::thread> threads;
      for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&writer, t] {
          for (int g = 0; g < 50; ++g) {
            LogWriter::Batch group;
            for (int i = 0; i < 10; ++i)
              group.push_back(record(std::to_string(t) + ":" + std::to_string(g * 10 + i)));
            writer.postAll(group);
          }
        });
      }
      for (auto& thread : threads) thread.join();
    }
    const auto lines = recorded.all();
    ASSERT_EQ(lines.size(), 1000u) << "bound " << bound;
    std::vector<int> next(2, 0);
    for (const auto& line : lines) {
      const int t = line[0] - '0';
      ASSERT_EQ(line, std::to_string(t) + ":" + std::to_string(next[t])) << "bound " << bound;
      ++next[t];
    }
    if (bound == 1) {
      EXPECT_EQ(largestBatch, 1u);
    }
  }

  Recorded recorded;
  LogWriter writer(recorded.output());
  writer.stop();
  writer.postAll({record("a"), record("b")});
  EXPECT_EQ(recorded.all(), (std::vector<std::string>{"a", "b"}))
      << "a stopped writer writes a group at once";
}

class LogFileLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kestrow-log-lines-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir;
};

TEST_F(LogFileLinesTest, a_run_of_lines_leaves_the_file_that_the_same_lines_one_by_one_leave) {
  const std::string filler(10'000, 'x');
  struct Case {
    const char* what;
    int linesBefore;  // of 10,000 bytes each, numbered
    std::vector<std::string> run;
  };
  const std::vector<Case> cases = {
      {"empty file", 0, {"a\n", "b\n"}},
      // 1048 lines are just below 10 MiB: the second line of the run crosses the limit, the third finds
      // the file larger and cuts it to its last 1000 lines.
      {"crossing the limit within the run", 1048, {"a\n", std::string(20'000, 'b') + "\n", "c\n", "d\n"}},
      {"past the limit before the run", 1100, {"a\n", "b\n"}},
  };
  for (const auto& c : cases) {
    const auto one = dir / "one.txt";
    const auto run = dir / "run.txt";
    for (const auto& path : {one, run}) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      for (int i = 0; i < c.linesBefore; ++i) out << i << filler << '\n';
    }
    {
      LogFile file(one);
      for (const auto& line : c.run) file.write(line);
    }
    LogFile(run).writeLines(c.run);
    const auto expected = read(one);
    EXPECT_EQ(read(run), expected) << c.what;
    EXPECT_TRUE(expected.ends_with(c.run.back())) << c.what;
    EXPECT_LE(expected.size(), LogFile::maxBytes + 30'000) << c.what;
  }
}

TEST_F(LogFileLinesTest, a_log_file_moved_away_between_batches_is_started_anew_at_its_path) {
  const auto path = dir / "velmora_logs.txt";
  auto file = std::make_shared<LogFile>(path);
  LogWriter writer([file](const LogWriter::Batch& batch) {
    std::vector<std::string> lines;
    for (const auto& r : batch) lines.push_back(r->message + "\n");
    file->writeLines(lines);
  });
  writer.post(record("first"));
  writer.flush();
  fs::rename(path, dir / "velmora_logs.txt.1");  // as a rotation by another program does
  writer.post(record("second"));
  writer.post(record("third"));
  writer.flush();
  EXPECT_EQ(read(dir / "velmora_logs.txt.1"), "first\n");
  EXPECT_EQ(read(path), "second\nthird\n");
}

}  // namespace
}  // namespace kestrow
