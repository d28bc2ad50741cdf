#include "core/chat/chat_store_recovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "core/chat/sqlite_connection.h"
#include "core/features/chat/chat_store_worker.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/run_on.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::TempDir;

constexpr std::int64_t pageSize = 4096;  // SQLite's default, which the store keeps

ChatModel chatNumber(int n) {
  ChatModel c;
  c.uuid = "peer-" + std::to_string(n);
  c.ip = "192.168.1." + std::to_string(n);
  c.version = "2.1";
  c.port = 7826;
  c.alias = "Device " + std::to_string(n);
  c.modifyTime = n;
  for (int i = 0; i < 3; ++i) {
    MsgInfo m;
    m.uuid = c.uuid;
    m.alias = c.alias;
    m.id = n * 10 + i;
    m.sendTime = m.id;
    m.msg = "body of chat " + std::to_string(n) + " number " + std::to_string(i);
    c.msgLists.pushFront(std::move(m));
  }
  return c;
}

// A store of chats peer-0 to peer-39, closed again.
void writeFortyChats(const std::filesystem::path& file) {
  std::vector<ChatModel> chats;
  for (int n = 0; n < 40; ++n) chats.push_back(chatNumber(n));
  ChatDatabase db(file);
  db.updateChats(chats);
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites one page (numbered from 1) in place, as a failing disk or a torn write would.
void damagePage(const std::filesystem::path& file, std::int64_t page) {
  std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
  io.seekp((page - 1) * pageSize);
  const std::string junk(pageSize, '\xA5');
  io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

std::int64_t indexPage(const std::filesystem::path& file) {
  SqliteConnection raw(file, SqliteConnection::Mode::existingOnly);
  auto q = raw.prepare("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'chats'");
  return q.step() ? q.integer(0) : 0;
}

std::int64_t pageHolding(const std::filesystem::path& file, const std::string& text) {
  const auto at = bytesOf(file).find(text);
  return at == std::string::npos ? 0 : static_cast<std::int64_t>(at) / pageSize + 1;
}

struct Capture {
  Capture() {
    id = LogRoot::addSink([this](const LogRecord& r) {
      std::lock_guard lock(mutex);
      if (r.level >= LogLevel::warning) lines.push_back(r.message);
    });
  }
  ~Capture() { LogRoot::removeSink(id); }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return lines;
  }
  int id;
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST(ChatStoreRecovery, a_damaged_store_is_moved_aside_and_every_chat_still_readable_in_it_is_kept) {
  struct Case {
    const char* name;
    // The page to damage in a store of 40 chats.
    std::function<std::int64_t(const std::filesystem::path&)> page;
    bool everyChatReadable;
  };
  const std::vector<Case> cases = {
      {"the index of the chats' ids", indexPage, true},
      {"a page of chats in the middle",
       [](const auto& file) { return pageHolding(file, "body of chat 20 "); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir / ChatDatabase::fileName;
    writeFortyChats(file);
    const std::int64_t page = c.page(file);
    ASSERT_GT(page, 1);
    damagePage(file, page);
    const std::string damaged = bytesOf(file);
    if (c.everyChatReadable) {
      // A plain read of the table, as SQLite's own command line makes, still finds every chat.
      SqliteConnection raw(file, SqliteConnection::Mode::existingOnly);
      auto q = raw.prepare("SELECT COUNT(*) FROM chats NOT INDEXED");
      ASSERT_TRUE(q.step());
      ASSERT_EQ(q.integer(0), 40);
    }

    Capture log;
    CoreLoop loop;
    loop.start();
    std::vector<ChatModel> loaded;
    {
      ChatStoreWorker worker(file);
      loaded = testing::runOn(loop, worker.load()).chats;
    }
    loop.stop();

    std::vector<std::string> ids;
    for (const auto& chat : loaded) ids.push_back(chat.uuid);
    if (c.everyChatReadable) {
      EXPECT_EQ(loaded.size(), 40u);
    } else {
      // The chats on the damaged page are lost; those before and after it are not.
      EXPECT_GT(loaded.size(), 30u);
      EXPECT_LT(loaded.size(), 40u);
      EXPECT_NE(std::find(ids.begin(), ids.end(), "peer-0"), ids.end());
      EXPECT_NE(std::find(ids.begin(), ids.end(), "peer-39"), ids.end());
    }
    for (const auto& chat : loaded) {
      EXPECT_EQ(chat, chatNumber(std::stoi(chat.uuid.substr(5))));
    }

    // The damaged file is kept as it was, under a name the log gives.
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with("chat1.damaged-") && name.ends_with(".db")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(bytesOf(aside[0]), damaged);
    const auto lines = log.all();
    const bool named = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(aside[0].string()) != std::string::npos && line.find("damaged") != std::string::npos &&
             line.find(std::to_string(loaded.size()) + " chats") != std::string::npos;
    });
    EXPECT_TRUE(named);

    // The new store holds them and takes new texts.
    ChatDatabase fresh(file);
    EXPECT_EQ(fresh.getAllChats().size(), loaded.size());
    fresh.updateChat(chatNumber(99));
    EXPECT_EQ(fresh.getAllChats().size(), loaded.size() + 1);
  }
}

// A store damaged where every read of it begins fails each step over alike: the log says so in a few
// lines and one that counts the rest, not in dozens of the same line per start.
TEST(ChatStoreRecovery, a_store_damaged_at_its_root_is_told_in_a_few_lines) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  writeFortyChats(file);
  std::int64_t root = 0;
  {
    SqliteConnection raw(file, SqliteConnection::Mode::existingOnly);
    auto q = raw.prepare("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'chats'");
    ASSERT_TRUE(q.step());
    root = q.integer(0);
  }
  ASSERT_GT(root, 1);
  damagePage(file, root);

  Capture log;
  CoreLoop loop;
  loop.start();
  {
    ChatStoreWorker worker(file);
    testing::runOn(loop, worker.load());
  }
  loop.stop();
  const auto lines = log.all();
  const auto count = [&](const std::string& part) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  EXPECT_GE(count("Stepping over a damaged part of the chat store"), 1);
  EXPECT_LE(count("Stepping over a damaged part of the chat store"), 3);
  EXPECT_LE(count("more like this from the chat store"), 1);
  EXPECT_LE(lines.size(), 8u) << lines.size() << " warnings";
}

}  // namespace
}  // namespace kestrow
