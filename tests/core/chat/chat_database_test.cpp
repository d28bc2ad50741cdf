#include "core/chat/chat_database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "core/chat/sqlite_connection.h"
#include "core/runtime/logger.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::TempDir;

MsgInfo text(std::string author, std::int64_t at, std::string body, std::int64_t read = 1) {
  MsgInfo m;
  m.uuid = std::move(author);
  m.alias = "Calm Fig";
  m.id = at;
  m.sendTime = at;
  m.isRead = read;
  m.msg = std::move(body);
  m.ip = "192.168.1.20";
  return m;
}

ChatModel chat(std::string uuid, std::vector<MsgInfo> messages = {}, std::int64_t online = 1) {
  ChatModel c;
  c.uuid = std::move(uuid);
  c.ip = "192.168.1.20";
  c.version = "2.1";
  c.port = 7826;
  c.https = 1;
  c.fingerprint = "ab12";
  c.alias = "Calm Fig";
  c.deviceModel = "Linux";
  c.msgLists = std::move(messages);
  c.isOnline = online;
  c.modifyTime = 1000;
  return c;
}

int rowCount(const std::filesystem::path& file, const std::string& where = "1") {
  SqliteConnection db(file);
  auto q = db.prepare("SELECT COUNT(*) FROM chats WHERE " + where);
  q.step();
  return static_cast<int>(q.integer(0));
}

// The one number `sql` selects from the store.
std::int64_t storedNumber(const std::filesystem::path& file, const std::string& sql) {
  SqliteConnection raw(file);
  auto q = raw.prepare(sql);
  return q.step() ? q.integer(0) : -1;
}

// A row's column as SQLite holds it: its type and its bytes.
std::string storedValue(const std::filesystem::path& file, const std::string& table,
                        const std::string& uuid) {
  SqliteConnection raw(file);
  auto q = raw.prepare("SELECT typeof(msgLists) || ':' || hex(msgLists) FROM " + table + " WHERE uuid = ?");
  q.bind(1, std::string_view(uuid));
  return q.step() ? q.text(0) : std::string("<none>");
}

TEST(ChatDatabase, a_first_open_creates_the_table_and_a_reopen_keeps_it_with_its_chats) {
  TempDir dir;
  const auto file = dir / "data" / ChatDatabase::fileName;
  {
    ChatDatabase db(file);
    EXPECT_EQ(db.opening(), ChatDatabase::Opening::created);
    db.updateChat(chat("peer-a", {text("peer-a", 5, "hello"), text("me", 4, "hi")}));
  }
  ChatDatabase again(file);
  EXPECT_EQ(again.opening(), ChatDatabase::Opening::kept);
  const auto chats = again.getAllChats();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0], chat("peer-a", {text("peer-a", 5, "hello"), text("me", 4, "hi")}));
}

TEST(ChatDatabase, writing_a_chat_twice_replaces_its_row_and_leaves_one) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  ChatDatabase db(file);
  db.updateChat(chat("peer-a"));
  auto changed = chat("peer-a", {text("peer-a", 9, "later")}, 0);
  changed.alias = "Bold Pear";
  changed.deviceModel.reset();
  db.updateChat(changed);
  EXPECT_EQ(rowCount(file), 1);
  ASSERT_EQ(db.getAllChats().size(), 1u);
  EXPECT_EQ(db.getAllChats()[0], changed);
}

TEST(ChatDatabase, a_chat_without_an_id_is_never_stored_and_an_empty_id_row_is_never_read) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  ChatDatabase db(file);
  db.updateChats({chat(""), chat("peer-a")});
  EXPECT_EQ(rowCount(file), 1);
  {
    SqliteConnection raw(file);
    raw.exec("INSERT INTO chats VALUES ('', '1.2.3.4', '2', 1, 0, '', 'x', NULL, 2, 0, '[]', 0, 0, 0)");
  }
  const auto chats = db.getAllChats();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].uuid, "peer-a");
}

TEST(ChatDatabase, texts_carry_an_empty_file_name_and_old_messages_without_one_read_back) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  ChatDatabase db(file);
  db.updateChat(chat("peer-a", {text("peer-a", 5, "hello")}));
  {
    SqliteConnection raw(file);
    auto q = raw.prepare("SELECT msgLists FROM chats");
    ASSERT_TRUE(q.step());
    EXPECT_NE(q.text(0).find("\"fileName\":\"\""), std::string::npos);
    auto write = raw.prepare("UPDATE chats SET msgLists = ?");
    write.bind(1, std::string_view(
                      R"([{"uuid":"p","alias":"a","id":1,"sendTime":1,"isRead":0,"msgType":0,"msg":"m",)"
                      R"("isSendSuccess":1,"isMine":1,"ip":"1.2.3.4","deviceModel":null,"deviceType":1}])"));
    write.step();
  }
  const auto chats = db.getAllChats();
  ASSERT_EQ(chats.size(), 1u);
  ASSERT_EQ(chats[0].msgLists.size(), 1u);
  EXPECT_EQ(chats[0].msgLists[0].fileName, "");
  EXPECT_EQ(chats[0].msgLists[0].msg, "m");
}

TEST(ChatDatabase, a_damaged_row_is_skipped_and_the_other_chats_still_load) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  ChatDatabase db(file);
  db.updateChats({chat("peer-a"), chat("peer-b")});
  {
    SqliteConnection raw(file);
    raw.exec("UPDATE chats SET msgLists = 'not json' WHERE uuid = 'peer-a'");
  }
  const auto chats = db.getAllChats();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].uuid, "peer-b");
  EXPECT_EQ(rowCount(file), 2);  // kept, not thrown away
}

// Damaged message lists in a real file, each in a chat of its own: every damaged chat is skipped with
// a warning that names it and what is wrong, its row stays as it was, and every other chat loads,
// also one whose list only the complete reader takes (written by hand, not by this store).
// When the device of a damaged chat writes again (its chat made anew, written whole or as an append),
// nothing of what the store held is lost: the damaged row is kept as it was in "damaged_chats", and the
// texts appended to the chat, which can be read, stay in it behind the new one, start after start. An
// appended text that cannot be read stays too, also when its chat is written whole.
TEST(ChatDatabase, each_damaged_message_list_is_named_and_kept_while_every_other_chat_loads) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  const std::string element = text("peer", 5, "x").toJson().dump();
  struct Damage {
    std::string uuid;
    std::string sql;  // the new value of the column, as SQL
    std::string error;
  };
  const std::vector<Damage> damages = {
      {"cut", "'[" + element.substr(0, 30) + "'", "msgLists: must be the JSON text of an array"},
      {"bad-bytes", "CAST(X'5B22FF225D' AS TEXT)", "msgLists: must be the JSON text of an array"},
      {"blob", "X'5B5D'", "msgLists: must be the JSON text of an array"},
      {"object", "'{}'", "msgLists: must be the JSON text of an array"},
      {"keyless", R"('[{"uuid":"p"}]')", "msgLists[0].alias: is missing"},
      {"nested", "'[" + element + ",[]]'", "msgLists[1]: MsgInfo must be a JSON object"},
      {"mistyped", "'[" + element + "," + element.substr(0, element.size() - 1) + R"(,"sendTime":1.5}]')",
       "msgLists[1].sendTime: must be an integer"},
  };
  std::vector<ChatModel> stored = {chat("plain", {text("plain", 7, "hi")}), chat("by-hand")};
  for (const auto& d : damages) stored.push_back(chat(d.uuid, {text(d.uuid, 1, "lost?")}));
  ChatDatabase db(file);
  db.updateChats(stored);
  // Texts appended to each damaged chat before its row was damaged, and one to a good chat that is
  // damaged itself.
  constexpr int appendedPerChat = 3;
  for (const auto& d : damages) {
    ChatModel longer = chat(d.uuid, {text(d.uuid, 1, "lost?")});
    for (int i = 1; i <= appendedPerChat; ++i) longer.msgLists.pushFront(text(d.uuid, 1 + i, "appended"));
    db.writeChats({{std::make_shared<const ChatModel>(longer), appendedPerChat}});
  }
  {
    SqliteConnection raw(file);
    raw.exec("INSERT INTO msg_appends (uuid, msg) VALUES ('plain', '{\"uuid\":')");
    raw.exec(
        R"(UPDATE chats SET msgLists = '[ { "uuid":"by-hand","alias":"Calm Fig","id":1,"sendTime":9,)"
        R"("isRead":0,"msgType":0,"msg":"\ud83d\ude00 \u4e2d","isSendSuccess":1,"isMine":1,)"
        R"("ip":"192.168.1.20","deviceModel":null,"deviceType":1,"extra":[] } ]' WHERE uuid = 'by-hand')");
    for (const auto& d : damages)
      raw.exec("UPDATE chats SET msgLists = " + d.sql + " WHERE uuid = '" + d.uuid + "'");
  }
  std::vector<LogRecord> warnings;
  const int sink = LogRoot::addSink([&](const LogRecord& r) {
    if (r.loggerName == "ChatDatabase" && r.level == LogLevel::warning) warnings.push_back(r);
  });
  const auto chats = db.getAllChats();
  LogRoot::removeSink(sink);

  ASSERT_EQ(chats.size(), 2u);
  EXPECT_EQ(chats[0].uuid, "by-hand");  // the newer message first
  ASSERT_EQ(chats[0].msgLists.size(), 1u);
  EXPECT_EQ(chats[0].msgLists[0].msg, "\xF0\x9F\x98\x80 \xE4\xB8\xAD");
  EXPECT_EQ(chats[1], stored[0]);
  ASSERT_EQ(warnings.size(), damages.size() + 1);
  for (const auto& d : damages) {
    const auto named = std::find_if(warnings.begin(), warnings.end(),
                                    [&](const LogRecord& r) { return r.message.ends_with(": " + d.uuid); });
    ASSERT_NE(named, warnings.end()) << d.uuid;
    EXPECT_EQ(named->error, d.error) << d.uuid;
  }
  EXPECT_EQ(rowCount(file), static_cast<int>(stored.size()));  // kept, not thrown away
  const auto appendedInStore = static_cast<std::int64_t>(damages.size() * appendedPerChat + 1);
  EXPECT_EQ(storedNumber(file, "SELECT COUNT(*) FROM msg_appends"), appendedInStore);
  for (const auto& d : damages) {
    const auto texts = db.strandedTexts().find(d.uuid);
    ASSERT_NE(texts, db.strandedTexts().end()) << d.uuid;
    EXPECT_EQ(texts->second.size(), static_cast<std::size_t>(appendedPerChat)) << d.uuid;
  }

  // Each device writes again: its chat, made anew, holds only the new text.
  std::map<std::string, std::string> damagedValues;
  for (const auto& d : damages) damagedValues[d.uuid] = storedValue(file, "chats", d.uuid);
  for (std::size_t i = 0; i < damages.size(); ++i) {
    const std::string& uuid = damages[i].uuid;
    const auto fresh = std::make_shared<const ChatModel>(chat(uuid, {text(uuid, 100, "again", 0)}));
    db.writeChats({{fresh, i % 2 == 0 ? std::nullopt : std::optional<std::size_t>(1)}});
  }
  db.updateChat(chats[1]);  // the good chat written whole
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ChatDatabase again(file);
    const auto loaded = again.getAllChats();
    ASSERT_EQ(loaded.size(), stored.size());
    for (const auto& d : damages) {
      const auto found =
          std::find_if(loaded.begin(), loaded.end(), [&](const ChatModel& c) { return c.uuid == d.uuid; });
      ASSERT_NE(found, loaded.end()) << d.uuid;
      ASSERT_EQ(found->msgLists.size(), static_cast<std::size_t>(1 + appendedPerChat)) << d.uuid;
      EXPECT_EQ(found->msgLists[0].msg, "again") << d.uuid;
      for (int i = 1; i <= appendedPerChat; ++i) {
        EXPECT_EQ(found->msgLists[i].id, 2 + appendedPerChat - i) << d.uuid;
        EXPECT_EQ(found->msgLists[i].msg, "appended") << d.uuid;
      }
      // The damaged row, as it was, once.
      EXPECT_EQ(storedValue(file, "damaged_chats", d.uuid), damagedValues[d.uuid]) << d.uuid;
    }
    EXPECT_EQ(storedNumber(file, "SELECT COUNT(*) FROM damaged_chats"),
              static_cast<std::int64_t>(damages.size()));
    // The damaged appended text only is left; the others are in their rows.
    EXPECT_EQ(storedNumber(file, "SELECT COUNT(*) FROM msg_appends WHERE uuid = 'plain'"), 1);
    EXPECT_EQ(storedNumber(file, "SELECT COUNT(*) FROM msg_appends"), 1);
  }
}

TEST(ChatDatabase, deleting_a_chat_removes_its_row_only) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  ChatDatabase db(file);
  db.updateChats({chat("peer-a"), chat("it's; DROP TABLE chats;--")});
  db.deleteChat("it's; DROP TABLE chats;--");
  ASSERT_EQ(db.getAllChats().size(), 1u);
  EXPECT_EQ(db.getAllChats()[0].uuid, "peer-a");
}

// The table of an older program: `uuid` not the key, rows without an id, two rows of one id and
// nulls where the current table wants values.
void writeOldTable(const std::filesystem::path& file) {
  SqliteConnection raw(file);
  raw.exec(
      "CREATE TABLE chats (uuid TEXT, ip TEXT, version TEXT, port INTEGER, https INTEGER, fingerprint TEXT, "
      "alias TEXT, deviceModel TEXT, deviceType INTEGER, scanTime INTEGER, msgLists TEXT, unReadCount "
      "INTEGER, "
      "isOnline INTEGER, modifyTime INTEGER)");
  raw.exec(
      "INSERT INTO chats VALUES ('peer-a', '10.0.0.2', '2.1', 7826, 1, 'f1', 'Old A', NULL, 2, 0, '[]', 0, "
      "1, "
      "100)");
  raw.exec(
      "INSERT INTO chats VALUES ('peer-a', '10.0.0.3', '2.1', 7826, 1, 'f1', 'New A', NULL, 2, 0, '[]', 0, "
      "1, "
      "200)");
  raw.exec(
      "INSERT INTO chats VALUES (NULL, '10.0.0.9', '2.1', 1, 0, '', 'Nobody', NULL, 2, 0, '[]', 0, 0, 0)");
  raw.exec(
      "INSERT INTO chats VALUES ('peer-b', NULL, '2.1', 7826, 0, NULL, 'B', 'Pixel', 1, 0, '[]', 0, 0, 50)");
}

TEST(ChatDatabase, an_old_table_is_migrated_to_one_row_per_id_without_null_ids) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  writeOldTable(file);
  ChatDatabase db(file);
  EXPECT_EQ(db.opening(), ChatDatabase::Opening::migrated);
  EXPECT_EQ(rowCount(file), 2);
  auto chats = db.getAllChats();
  ASSERT_EQ(chats.size(), 2u);
  const auto& a = chats[0].uuid == "peer-a" ? chats[0] : chats[1];
  const auto& b = chats[0].uuid == "peer-a" ? chats[1] : chats[0];
  EXPECT_EQ(a.alias, "New A");  // the most recently changed row of the two
  EXPECT_EQ(a.ip, "10.0.0.3");
  EXPECT_EQ(b.ip, "");
  EXPECT_EQ(b.deviceModel, "Pixel");
  ChatDatabase again(file);
  EXPECT_EQ(again.opening(), ChatDatabase::Opening::kept);
}

TEST(ChatDatabase, a_migration_interrupted_half_way_recovers_on_the_next_open) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  writeOldTable(file);
  {
    // What an older program left behind when it stopped after its first step.
    SqliteConnection raw(file);
    raw.exec("CREATE TABLE chats_temp (uuid TEXT PRIMARY KEY, ip TEXT)");
    raw.exec("INSERT INTO chats_temp VALUES ('peer-a', 'half')");
  }
  ChatDatabase db(file);
  EXPECT_EQ(db.opening(), ChatDatabase::Opening::migrated);
  EXPECT_EQ(db.getAllChats().size(), 2u);
}

TEST(ChatDatabase, a_migration_stopped_after_the_old_table_was_dropped_keeps_the_copy) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  {
    ChatDatabase db(file);
    db.updateChat(chat("peer-a"));
    SqliteConnection raw(file);
    raw.exec("ALTER TABLE chats RENAME TO chats_temp");
  }
  ChatDatabase db(file);
  ASSERT_EQ(db.getAllChats().size(), 1u);
  EXPECT_EQ(db.getAllChats()[0].uuid, "peer-a");
}

std::string storedList(const std::filesystem::path& file, const std::string& uuid) {
  SqliteConnection raw(file);
  auto q = raw.prepare("SELECT msgLists FROM chats WHERE uuid = ?");
  q.bind(1, std::string_view(uuid));
  return q.step() ? q.text(0) : std::string();
}

int appendedRows(const std::filesystem::path& file) {
  SqliteConnection raw(file);
  auto q = raw.prepare("SELECT COUNT(*) FROM msg_appends");
  q.step();
  return static_cast<int>(q.integer(0));
}

TEST(ChatDatabase,
     a_text_added_to_a_long_chat_is_appended_without_writing_the_chat_again_and_reads_back_in_order) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  std::vector<MsgInfo> history;
  for (int i = 500; i > 0; --i) history.push_back(text("peer-a", i, "old " + std::to_string(i)));
  const auto stored = std::make_shared<const ChatModel>(chat("peer-a", history));
  ChatModel next = *stored;
  next.msgLists.pushFront(text("peer-a", 501, "new one", 0));
  next.msgLists.pushFront(text("peer-a", 502, "new two", 0));
  next.isOnline = 0;
  {
    ChatDatabase db(file);
    db.writeChats({{stored, std::nullopt}});
    const std::string before = storedList(file, "peer-a");
    db.writeChats({{std::make_shared<const ChatModel>(next), next.msgLists.addedSince(stored->msgLists)}});
    EXPECT_EQ(storedList(file, "peer-a"), before);
    EXPECT_EQ(appendedRows(file), 2);
  }
  ChatDatabase again(file);
  const auto chats = again.getAllChats();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0], next);
  // Read back, the chat's row holds every message again, as an older program reads it.
  EXPECT_EQ(appendedRows(file), 0);
  EXPECT_EQ(storedList(file, "peer-a"), ChatModel::messagesText(next.msgLists));
}

TEST(ChatDatabase,
     an_append_to_a_chat_that_has_no_row_writes_it_whole_and_a_deleted_chat_leaves_no_appended_text) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  ChatDatabase db(file);
  const auto fresh =
      std::make_shared<const ChatModel>(chat("peer-b", {text("peer-b", 2, "b2"), text("peer-b", 1, "b1")}));
  db.writeChats({{fresh, 1}});
  ASSERT_EQ(db.getAllChats().size(), 1u);
  EXPECT_EQ(db.getAllChats()[0], *fresh);
  ChatModel more = *fresh;
  more.msgLists.pushFront(text("peer-b", 3, "b3"));
  db.writeChats({{std::make_shared<const ChatModel>(more), 1}});
  db.deleteChat("peer-b");
  EXPECT_EQ(appendedRows(file), 0);
  EXPECT_TRUE(db.getAllChats().empty());
}

// A store whose appended texts were all damaged, with a hundred-odd chats that cannot be read: each
// start names the first few of each kind and counts the rest, instead of a line per row, and keeps
// every damaged row as it was while the good chats and their good texts still load.
TEST(ChatDatabase, thousands_of_damaged_rows_are_told_in_a_few_lines_at_each_start_and_kept) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  constexpr int goodChats = 20;
  constexpr int brokenChats = 128;
  constexpr int brokenTexts = 6113;
  {
    ChatDatabase db(file);
    for (int n = 0; n < goodChats; ++n) {
      const std::string uuid = "good-" + std::to_string(n);
      const auto stored = std::make_shared<const ChatModel>(chat(uuid, {text(uuid, 1, "kept")}));
      ChatModel next = *stored;
      next.msgLists.pushFront(text(uuid, 2, "appended"));
      db.writeChats({{stored, std::nullopt}});
      db.writeChats({{std::make_shared<const ChatModel>(next), 1}});
    }
    for (int n = 0; n < brokenChats; ++n) db.updateChat(chat("broken-" + std::to_string(n)));
  }
  {
    SqliteConnection raw(file);
    raw.exec("UPDATE chats SET msgLists = '[[[broken' WHERE uuid LIKE 'broken-%'");
    raw.transaction([&] {
      auto insert = raw.prepare("INSERT INTO msg_appends (uuid, msg) VALUES (?, '[[[broken')");
      for (int n = 0; n < brokenTexts; ++n) {
        insert.bind(1, std::string_view("good-" + std::to_string(n % goodChats)));
        insert.step();
        insert.reset();
      }
    });
  }
  ASSERT_EQ(appendedRows(file), brokenTexts + goodChats);

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    std::vector<std::string> warnings;
    const int sink = LogRoot::addSink([&](const LogRecord& r) {
      if (r.loggerName == "ChatDatabase" && r.level >= LogLevel::warning) warnings.push_back(r.message);
    });
    std::vector<ChatModel> chats;
    {
      ChatDatabase db(file);
      chats = db.getAllChats();
    }
    LogRoot::removeSink(sink);

    ASSERT_EQ(chats.size(), static_cast<std::size_t>(goodChats));
    for (const auto& c : chats) {
      ASSERT_EQ(c.msgLists.size(), 2u) << c.uuid;
      EXPECT_EQ(c.msgLists[0].msg, "appended") << c.uuid;
      EXPECT_EQ(c.msgLists[1].msg, "kept") << c.uuid;
    }
    // Each kind: the rows named one by one and the line counting the others add up to every row.
    const auto told = [&](const std::string& named, const std::string& source) {
      std::size_t rows = 0;
      std::size_t lines = 0;
      std::size_t summaries = 0;
      for (const auto& line : warnings) {
        if (line.starts_with(named)) {
          ++rows;
          ++lines;
        } else if (line.find(" more like this from " + source) != std::string::npos) {
          rows += std::stoul(line);
          ++summaries;
        }
      }
      EXPECT_LE(lines, 10u) << named;
      EXPECT_EQ(summaries, 1u) << source;
      return rows;
    };
    EXPECT_EQ(told("A stored message cannot be read and is skipped: good-", "the appended texts"),
              static_cast<std::size_t>(brokenTexts));
    EXPECT_EQ(told("A stored chat cannot be read and is skipped: broken-", "the stored chats"),
              static_cast<std::size_t>(brokenChats));
    EXPECT_LE(warnings.size(), 24u);

    // Nothing damaged is thrown away; the good appended texts are in their chats' rows now.
    EXPECT_EQ(rowCount(file), goodChats + brokenChats);
    EXPECT_EQ(appendedRows(file), brokenTexts);
  }
}

TEST(ChatDatabase, the_store_and_its_journals_are_readable_by_their_owner_only) {
  TempDir dir;
  const auto file = dir / ChatDatabase::fileName;
  const auto mode = [](const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  const mode_t previous = ::umask(022);
  {
    ChatDatabase db(file);
    db.updateChat(chat("peer-a", {text("peer-a", 1, "private")}));
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode(file.string() + suffix), 0600) << suffix;
  }
  // A store an older program made for everyone to read is narrowed when it is opened.
  ::chmod(file.c_str(), 0644);
  {
    ChatDatabase db(file);
    EXPECT_EQ(mode(file), 0600);
  }
  ::umask(previous);
}

}  // namespace
}  // namespace kestrow
