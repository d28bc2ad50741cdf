#include "core/chat/chat_database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "core/chat/msg_list_reader.h"
#include "core/chat/sqlite_connection.h"
#include "core/features/chat/chat_store_worker.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/run_on.h"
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

// A log sink for the length of a scope.
class ScopedSink {
 public:
  explicit ScopedSink(LogSink sink) : _id(LogRoot::addSink(std::move(sink))) {}
  ~ScopedSink() { remove(); }
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;
  void remove() {
    if (_id) LogRoot::removeSink(*std::exchange(_id, std::nullopt));
  }

 private:
  std::optional<int> _id;
};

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

// A row as SQLite holds it: every column's type and bytes.
std::string storedRow(const std::filesystem::path& file, const std::string& table, const std::string& where) {
  std::string columns;
  for (const char* column : {"uuid", "ip", "version", "port", "https", "fingerprint", "alias", "deviceModel",
                             "deviceType", "scanTime", "msgLists", "unReadCount", "isOnline", "modifyTime"}) {
    columns += std::string(columns.empty() ? "" : " || '|' || ") + "typeof(" + column + ") || ':' || hex(" +
               column + ")";
  }
  SqliteConnection raw(file);
  auto exists = raw.prepare("SELECT name FROM sqlite_master WHERE name = ?");
  exists.bind(1, std::string_view(table));
  if (!exists.step()) return "";
  auto q = raw.prepare("SELECT " + columns + " FROM " + table + " WHERE " + where);
  std::string rows;
  while (q.step()) rows += q.text(0) + "\n";
  return rows;
}

std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites `bytes.size()` bytes at `at` in place, as a failing disk or a torn write would.
void overwrite(const std::filesystem::path& file, std::int64_t at, const std::string& bytes) {
  std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
  io.seekp(at);
  io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A text received from the device of the chat `uuid`, its body naming it: "<uuid>#<id>|", padded.
MsgInfo told(const std::string& uuid, std::int64_t id, std::size_t padding = 0) {
  MsgInfo m = text(uuid, id, uuid + "#" + std::to_string(id) + "|" + std::string(padding, '.'), 0);
  m.alias = "Calm Fig (phone)";
  m.ip = "192.168.1.21";
  m.deviceModel = "Pixel 7";
  m.deviceType = 1;
  m.isMine = 1;
  return m;
}

// Every kind of damage met in use, each in a store of its own in a real file, opened as the program
// opens it (ChatStoreWorker, which moves a store it cannot read aside for a new one). The store
// holds the chat "peer" (20 texts in its row, 3 appended since) and others of about a page each
// (120 where pages are overwritten, a few elsewhere), with a text appended to each. What can still
// be read shows: a value of a row that cannot be read takes a plain default or what the device's
// newest text tells, a message that cannot be read is left out alone, texts appended to a chat
// whose row cannot be read make that chat, a salvage steps over any number of damaged pages, and
// the pages of a file whose header cannot be read are read under a header made anew.
// Then the device writes again (or its chat is deleted) and the store is opened twice more: what
// was read stays, with the new text, and what could not be read is kept as it was: a row read in
// part in "damaged_chats", an appended text that cannot be read where it is, a row whose id cannot
// be read in its table, a file that cannot be read beside the new one, byte for byte.
TEST(ChatDatabase, every_kind_of_damage_shows_what_the_store_still_holds_across_starts_and_new_texts) {
  constexpr std::int64_t pageBytes = 4096;  // SQLite's default, which the store keeps
  ChatModel peer = chat("peer");
  std::vector<MsgInfo> rowTexts;
  for (std::int64_t id = 20; id >= 1; --id) rowTexts.push_back(told("peer", id));
  peer.msgLists = rowTexts;
  const std::string rowList = ChatModel::messagesText(peer.msgLists);
  // The list with one message's text changed by `change`.
  const auto listWith = [&](std::int64_t id, const std::function<void(std::string&)>& change) {
    std::string element = told("peer", id).toJson().dump();
    const auto at = rowList.find(element);
    change(element);
    return rowList.substr(0, at) + element + rowList.substr(at + told("peer", id).toJson().dump().size());
  };
  const auto byRows = [](const std::filesystem::path& file, const std::string& sql) {
    SqliteConnection raw(file);
    raw.exec(sql);
  };
  const auto setList = [&](const std::string& list) {
    return [list](const std::filesystem::path& file) {
      SqliteConnection raw(file);
      auto q = raw.prepare("UPDATE chats SET msgLists = ? WHERE uuid = 'peer'");
      q.bind(1, std::string_view(list));
      q.step();
    };
  };
  // Pages of the file holding these texts, overwritten; what they held is what the case loses.
  const auto pagesHolding = [&](std::vector<std::string> marks) {
    return [&, marks](const std::filesystem::path& file) {
      const std::string bytes = fileBytes(file);
      for (const auto& mark : marks) {
        const auto at = bytes.find(mark);
        ASSERT_NE(at, std::string::npos) << mark;
        overwrite(file, static_cast<std::int64_t>(at) / pageBytes * pageBytes,
                  std::string(pageBytes, '\xA5'));
      }
    };
  };
  std::vector<std::string> manyPages;
  for (int n = 2; n <= 100; n += 2) manyPages.push_back("other-" + std::to_string(n) + "#1|");
  manyPages.push_back("other-40#12|");
  manyPages.push_back("other-101#12|");
  ChatModel fromTexts;  // "peer" made of its appended texts alone
  fromTexts.uuid = "peer";
  fromTexts.version = "0";
  fromTexts.ip = "192.168.1.21";
  fromTexts.alias = "Calm Fig (phone)";
  fromTexts.deviceModel = "Pixel 7";
  fromTexts.deviceType = 1;

  // Parts of random bytes all over the file but its first page (the schema, without which SQLite
  // reads nothing), as a failing disk writes them: some rows and texts lose a value or two, some are
  // gone, and pages that lead to others tell rowids no row has.
  const auto randomParts = [](unsigned seed, int parts, std::size_t size) {
    return [=](const std::filesystem::path& file) {
      std::mt19937 random(seed);
      const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(file));
      std::uniform_int_distribution<std::int64_t> at(pageBytes, fileSize - static_cast<std::int64_t>(size));
      std::uniform_int_distribution<int> byte(0, 255);
      for (int n = 0; n < parts; ++n) {
        std::string bytes(size, '\0');
        for (auto& b : bytes) b = static_cast<char>(byte(random));
        overwrite(file, at(random), bytes);
      }
    };
  };

  // After the start: the device writes again, or the person deletes the chat; or either is done by a
  // start whose read of the store failed (another program held it), before the store is read.
  enum class Then { writes, deletes, writesUnread, deletesUnread };
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> damage;
    // The row's texts of "peer" that cannot be read (by id), all of them when none are named.
    std::set<std::int64_t> lost;
    bool allLost = false;
    // What the start says of "peer": "" nothing, "*" something, "?" anything or nothing, else this
    // exact error.
    std::string warning;
    // "peer" as shown, but for its texts; none: as stored.
    std::function<void(ChatModel&)> shown;
    // The damaged row of "peer" is kept as it was in "damaged_chats" once its chat is written again.
    bool keptRow = false;
    // A file that cannot be read: moved aside, and in the new store only what could be read from it.
    bool movedAside = false;
    Then then = Then::writes;
    // Moved aside, the row of "peer" loses its messages only: its other values are read one by one.
    bool rowValuesRead = false;
    // Moved aside, what shows is what SQLite still reads of each row by its rowid, value by value
    // (instead of every row and text but the ones on overwritten pages), with any values of "peer".
    bool byRowid = false;
  };
  const std::string arrayError = "msgLists: must be the JSON text of an array";
  const auto partlyReadWithBadText = [&](const std::filesystem::path& file) {
    setList(listWith(7, [](std::string& e) { e.replace(e.find("\"id\":7"), 6, "\"id\":\"7\""); }))(file);
    byRows(file, "INSERT INTO msg_appends (uuid, msg) VALUES ('peer', '{\"uuid\":')");
  };
  const std::vector<Case> cases = {
      {"a list cut short", setList(rowList.substr(0, 30)), {}, true, arrayError, nullptr, true},
      {"a list cut in half",
       setList(rowList.substr(0, rowList.find(told("peer", 10).toJson().dump()) + 40)),
       {10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
       false,
       arrayError,
       nullptr,
       true},
      {"bytes that are not UTF-8 in one message",
       setList(listWith(15, [](std::string& e) { e.replace(e.find("#15|"), 4, "#15\xFF|"); })),
       {15},
       false,
       arrayError,
       nullptr,
       true},
      {"a message whose id is a text",
       setList(listWith(7, [](std::string& e) { e.replace(e.find("\"id\":7"), 6, "\"id\":\"7\""); })),
       {7},
       false,
       "msgLists[13].id: must be an integer",
       nullptr,
       true},
      {"an element that is not a message",
       setList(listWith(5, [](std::string& e) { e = "[]"; })),
       {5},
       false,
       "msgLists[15]: MsgInfo must be a JSON object",
       nullptr,
       true},
      {"one quote overwritten in one message, which runs on into the next",
       setList(listWith(15, [](std::string& e) { e[e.size() - 2] = 'Z'; })),
       {15},
       false,
       arrayError,
       nullptr,
       true},
      {"an object for the list", setList("{}"), {}, true, arrayError, nullptr, true},
      {"a blob for the list",
       [&](const auto& file) { byRows(file, "UPDATE chats SET msgLists = X'5B5D' WHERE uuid = 'peer'"); },
       {},
       true,
       arrayError,
       nullptr,
       true},
      {"a name that is null (which the table allows)",
       [&](const auto& file) { byRows(file, "UPDATE chats SET alias = NULL WHERE uuid = 'peer'"); },
       {},
       false,
       "",
       [](ChatModel& c) { c.alias = "Calm Fig (phone)"; }},
      {"a port that is a word",
       [&](const auto& file) { byRows(file, "UPDATE chats SET port = 'abc' WHERE uuid = 'peer'"); },
       {},
       false,
       "port: must be an integer",
       [](ChatModel& c) { c.port = 0; },
       true},
      {"an address that is a blob",
       [&](const auto& file) { byRows(file, "UPDATE chats SET ip = X'00FF' WHERE uuid = 'peer'"); },
       {},
       false,
       "ip: must be a text",
       [](ChatModel& c) { c.ip = "192.168.1.21"; },
       true},
      {"a fingerprint that is a blob",
       [&](const auto& file) { byRows(file, "UPDATE chats SET fingerprint = X'AB12' WHERE uuid = 'peer'"); },
       {},
       false,
       "fingerprint: must be a text",
       [](ChatModel& c) { c.fingerprint = ""; },
       true},
      {"an id that is a blob",
       [&](const auto& file) {
         byRows(file, "UPDATE chats SET uuid = CAST(uuid AS BLOB) WHERE uuid = 'peer'");
       },
       {},
       true,
       "",
       [&](ChatModel& c) { c = fromTexts; }},
      {"a readable chat deleted with an appended text that cannot be read",
       [&](const auto& file) {
         byRows(file, "INSERT INTO msg_appends (uuid, msg) VALUES ('peer', '{\"uuid\":')");
       },
       {},
       false,
       "*",
       nullptr,
       false,
       false,
       Then::deletes},
      {"a chat read in part deleted, with an appended text that cannot be read",
       partlyReadWithBadText,
       {7},
       false,
       "msgLists[13].id: must be an integer",
       nullptr,
       true,
       false,
       Then::deletes},
      {"a chat read in part deleted before any read, with an appended text that cannot be read",
       partlyReadWithBadText,
       {7},
       false,
       "msgLists[13].id: must be an integer",
       nullptr,
       true,
       false,
       Then::deletesUnread},
      {"a chat read in part written by two texts before any read",
       setList(listWith(7, [](std::string& e) { e.replace(e.find("\"id\":7"), 6, "\"id\":\"7\""); })),
       {7},
       false,
       "msgLists[13].id: must be an integer",
       nullptr,
       true,
       false,
       Then::writesUnread},
      {"the file's header overwritten",
       [](const auto& file) { overwrite(file, 40, std::string(60, '\xA5')); },
       {},
       false,
       "",
       nullptr,
       false,
       true},
      {"the file's whole header overwritten, its magic string and page size too",
       [](const auto& file) { overwrite(file, 0, std::string(100, '\xA5')); },
       {},
       false,
       "",
       nullptr,
       false,
       true},
      {"a damaged page", pagesHolding({"other-60#1|"}), {}, false, "", nullptr, false, true},
      {"more than 48 damaged pages", pagesHolding(manyPages), {}, false, "", nullptr, false, true},
      {"the link of a row to the rest of its messages",
       [&](const auto& file) {
         // The row's first bytes lie in its page, the rest on a page of its own that the row names in the
         // four bytes after them; the row is read up to them.
         const std::string bytes = fileBytes(file);
         const auto at = bytes.find(rowList.substr(0, 40));
         ASSERT_NE(at, std::string::npos);
         std::size_t local = 0;
         while (bytes[at + local] == rowList[local]) ++local;
         overwrite(file, static_cast<std::int64_t>(at + local), std::string(4, '\xFF'));
       },
       {},
       false,
       arrayError,
       // Nor can the time stored behind them (flags of 0 or 1 take no bytes there).
       [](ChatModel& c) { c.modifyTime = 0; },
       false,
       true,
       Then::writes,
       true},
      {"52 parts of 2,000 random bytes",
       randomParts(1, 52, 2000),
       {},
       false,
       "?",
       nullptr,
       false,
       true,
       Then::writes,
       false,
       true},
  };

  // One case: a failure of any kind (a store that throws) is the case's alone.
  const auto check = [&](const Case& c) {
    TempDir dir;
    const auto file = dir / ChatDatabase::fileName;
    // Every stored text by chat, newest first.
    std::map<std::string, std::vector<MsgInfo>> stored;
    {
      ChatDatabase db(file);
      db.updateChat(peer);
      ChatModel longer = peer;
      for (std::int64_t id = 21; id <= 23; ++id) {
        longer.msgLists.pushFront(told("peer", id));
        db.writeChats({{std::make_shared<const ChatModel>(longer), 1}});
      }
      stored["peer"] = longer.msgLists.toVector();
      std::vector<ChatModel> rest;
      for (int n = 0; n < (c.movedAside ? 120 : 3); ++n) {
        const std::string uuid = "other-" + std::to_string(n);
        std::vector<MsgInfo> texts;
        for (std::int64_t id = 11; id >= 1; --id) texts.push_back(told(uuid, id, 40));
        rest.push_back(chat(uuid, texts));
      }
      db.updateChats(rest);
      std::vector<ChatWrite> appends;
      for (auto& other : rest) {
        other.msgLists.pushFront(told(other.uuid, 12));
        appends.push_back({std::make_shared<const ChatModel>(other), 1});
        stored[other.uuid] = other.msgLists.toVector();
      }
      db.writeChats(appends);
    }
    {
      // No stale copy of a text is left in a free page: each lies where the store reads it.
      SqliteConnection raw(file);
      raw.exec("VACUUM");
    }
    const std::string before = fileBytes(file);
    // The rowids of the rows and of the appended texts, each of which a case that reads them one by one
    // reads.
    std::vector<std::int64_t> rowRowids;
    std::vector<std::int64_t> textRowids;
    if (c.byRowid) {
      SqliteConnection raw(file);
      for (auto [table, rowids] : {std::pair("chats", &rowRowids), std::pair("msg_appends", &textRowids)}) {
        auto q = raw.prepare(std::string("SELECT rowid FROM ") + table);
        while (q.step()) rowids->push_back(q.integer(0));
      }
    }
    c.damage(file);
    const std::string damaged = fileBytes(file);
    const std::string damagedRow =
        c.movedAside ? "" : storedRow(file, "chats", "CAST(uuid AS TEXT) = 'peer'");
    // What shows: every stored text but the ones lost, and the chats left with any. From a file that
    // cannot be read, the whole file is lost, or else a row with any of its bytes on a page that was
    // overwritten, and an appended text so.
    const auto overwritten = [&](const MsgInfo& m) {
      const std::string mark = m.msg.substr(0, m.msg.find('|') + 1);
      const auto at = before.find(mark);
      return c.allLost || at == std::string::npos || damaged.compare(at, mark.size(), mark) != 0;
    };
    ChatModel peerFields = peer;
    if (c.shown) c.shown(peerFields);
    std::map<std::string, std::vector<MsgInfo>> expected;
    for (const auto& [uuid, texts] : stored) {
      const std::int64_t rowTexts = uuid == "peer" ? 20 : 11;
      const bool rowLost = (uuid == "peer" && c.rowValuesRead) ||
                           (c.movedAside && std::any_of(texts.begin(), texts.end(), [&](const MsgInfo& m) {
                              return m.id <= rowTexts && overwritten(m);
                            }));
      if (rowLost && uuid == "peer" && !c.rowValuesRead) peerFields = fromTexts;
      for (const auto& m : texts) {
        bool lost = uuid == "peer" && m.id <= rowTexts && (c.allLost || c.lost.contains(m.id));
        if (c.movedAside) lost = m.id <= rowTexts ? rowLost : overwritten(m);
        if (!lost) expected[uuid].push_back(m);
      }
    }
    if (c.byRowid) {
      // What SQLite reads of each row by its rowid, each value on its own, as the store reads it: a row's
      // messages and then the texts appended to its chat.
      expected.clear();
      SqliteConnection raw(file, SqliteConnection::Mode::existingOnly);
      const auto textAt = [&](const std::string& sql, std::int64_t rowid) -> std::optional<std::string> {
        try {
          auto q = raw.prepare(sql);
          q.bind(1, rowid);
          if (q.step() && q.isText(0)) return q.text(0);
        } catch (const SqliteError&) {
        }
        return std::nullopt;
      };
      std::map<std::string, std::vector<MsgInfo>> appended;
      for (const std::int64_t rowid : textRowids) {
        const auto uuid = textAt("SELECT uuid FROM msg_appends NOT INDEXED WHERE rowid = ?", rowid);
        const auto text = textAt("SELECT msg FROM msg_appends NOT INDEXED WHERE rowid = ?", rowid);
        if (!uuid || !text) continue;
        try {
          appended[*uuid].insert(appended[*uuid].begin(), MsgInfo::fromJson(Json::parse(*text)));
        } catch (const std::exception&) {
        }
      }
      for (const std::int64_t rowid : rowRowids) {
        const auto uuid = textAt("SELECT uuid FROM chats NOT INDEXED WHERE rowid = ?", rowid);
        const auto list = textAt("SELECT msgLists FROM chats NOT INDEXED WHERE rowid = ?", rowid);
        if (!uuid || !list) continue;
        for (auto& m : MsgListReader::readReadable(*list)) expected[*uuid].push_back(std::move(m));
      }
      for (auto& [uuid, texts] : appended)
        expected[uuid].insert(expected[uuid].begin(), texts.begin(), texts.end());
    }

    CoreLoop loop;
    loop.start();
    std::vector<LogRecord> warnings;
    std::mutex warningsMutex;
    // Gone with the case however it ends, a failed assertion included: a sink left behind would write
    // into this case's freed records from the next test on.
    ScopedSink sink([&](const LogRecord& r) {
      std::lock_guard lock(warningsMutex);
      if (r.level >= LogLevel::warning) warnings.push_back(r);
    });
    // The peer's values of a row read by its rowid are whatever the overwritten bytes left.
    bool fieldsKnown = !c.byRowid;
    const auto checkShown = [&](const std::vector<ChatModel>& chats) {
      std::map<std::string, std::vector<MsgInfo>> shown;
      for (const auto& chat : chats) {
        shown[chat.uuid] = chat.msgLists.toVector();
        if (chat.uuid != "peer" || !fieldsKnown) continue;
        ChatModel fields = chat;
        fields.msgLists = {};
        ChatModel want = peerFields;
        want.msgLists = {};
        EXPECT_EQ(fields.toJson().dump(), want.toJson().dump());
      }
      for (auto it = shown.begin(); it != shown.end();)
        it = it->second.empty() ? shown.erase(it) : std::next(it);
      // The chats whose texts differ, with the ids shown and expected.
      std::string differences;
      const auto ids = [](const std::vector<MsgInfo>& texts) {
        std::string out;
        for (const auto& m : texts) out += " " + std::to_string(m.id);
        return out;
      };
      std::set<std::string> uuids;
      for (const auto& [uuid, texts] : shown) uuids.insert(uuid);
      for (const auto& [uuid, texts] : expected) uuids.insert(uuid);
      const auto textsOf = [](const std::map<std::string, std::vector<MsgInfo>>& chats,
                              const std::string& uuid) {
        const auto found = chats.find(uuid);
        return found == chats.end() ? std::vector<MsgInfo>() : found->second;
      };
      for (const auto& uuid : uuids) {
        if (textsOf(shown, uuid) != textsOf(expected, uuid)) {
          differences += uuid + ": shown" + ids(textsOf(shown, uuid)) + ", expected" +
                         ids(textsOf(expected, uuid)) + "\n";
        }
      }
      EXPECT_EQ(differences, "");
    };
    {
      ChatStoreWorker worker(file);
      const auto chats = testing::runOn(loop, worker.load()).chats;
      checkShown(chats);
      sink.remove();
      std::lock_guard lock(warningsMutex);
      const auto peerTold = std::find_if(warnings.begin(), warnings.end(),
                                         [](const LogRecord& r) { return r.message.ends_with(": peer"); });
      if (c.warning == "?") {
      } else if (c.warning.empty()) {
        EXPECT_EQ(peerTold, warnings.end());
      } else if (peerTold == warnings.end()) {
        ADD_FAILURE() << "nothing told of peer";
      } else if (c.warning != "*" && c.warning != "?") {
        EXPECT_EQ(peerTold->error, c.warning);
      }
      if (c.movedAside) {
        // The file as it was, beside the new store, told in one line among those that step over damage
        // and tell what cannot be read.
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
          const std::string name = entry.path().filename().string();
          if (name.starts_with("chat1.damaged-")) aside.push_back(entry.path());
          // Nor is any copy made to read it left behind.
          const std::set<std::string> store = {"chat1.db", "chat1.db-wal", "chat1.db-shm"};
          EXPECT_TRUE(name.starts_with("chat1.damaged-") || store.contains(name)) << name;
        }
        EXPECT_EQ(aside.size(), 1u);
        if (aside.empty()) aside.emplace_back("(none)");
        EXPECT_EQ(fileBytes(aside[0]), damaged);
        int movedLines = 0;
        for (const auto& r : warnings) {
          if (r.message.find(aside[0].string()) != std::string::npos) {
            ++movedLines;
          } else {
            EXPECT_TRUE(r.message.find("damaged part of the chat store") != std::string::npos ||
                        r.message.find("cannot be read") != std::string::npos ||
                        r.message.find(" more like this from ") != std::string::npos)
                << r.message;
          }
        }
        EXPECT_EQ(movedLines, 1);
      }

      // The device writes again, as the chat controller writes: its text appended to the chat as read, or
      // the chat made anew and written whole. Or the person deletes the chat. Before any read, two texts
      // come, the first making the chat anew from what it tells of the device, the second appended.
      const bool unread = c.then == Then::writesUnread || c.then == Then::deletesUnread;
      std::optional<ChatStoreWorker> unreadWorker;
      if (unread) unreadWorker.emplace(file);
      ChatStoreWorker& actor = unread ? *unreadWorker : worker;
      const auto shownPeer =
          std::find_if(chats.begin(), chats.end(), [](const ChatModel& chat) { return chat.uuid == "peer"; });
      ChatModel next = shownPeer == chats.end() ? chat("peer") : *shownPeer;
      if (shownPeer == chats.end() || !fieldsKnown) peerFields = next;
      fieldsKnown = true;
      next.msgLists.pushFront(told("peer", 100));
      const auto written = std::make_shared<const ChatModel>(next);
      testing::runOn(loop, [&]() -> boost::asio::awaitable<void> {
        const auto executor = co_await boost::asio::this_coro::executor;
        std::shared_ptr<FileIoPool::Job> job;
        if (c.then == Then::writes) {
          std::vector<ChatWrite> writes = {
              {written, shownPeer == chats.end() ? std::nullopt : std::optional<std::size_t>(1)}};
          job = actor.write(executor, std::move(writes));
        } else if (c.then == Then::writesUnread) {
          ChatModel fromText = fromTexts;
          fromText.port = 7826;
          fromText.https = 1;
          fromText.isOnline = 1;
          fromText.msgLists = {told("peer", 100)};
          std::vector<ChatWrite> first = {{std::make_shared<const ChatModel>(fromText), std::nullopt}};
          co_await actor.write(executor, std::move(first))->wait();
          fromText.msgLists.pushFront(told("peer", 101));
          std::vector<ChatWrite> second = {{std::make_shared<const ChatModel>(fromText), 1}};
          job = actor.write(executor, std::move(second));
        } else {
          job = actor.remove(executor, "peer");
        }
        co_await job->wait();
      }());
    }
    if (c.then == Then::writes) {
      expected["peer"].insert(expected["peer"].begin(), told("peer", 100));
    } else if (c.then == Then::writesUnread) {
      expected["peer"].insert(expected["peer"].begin(), {told("peer", 101), told("peer", 100)});
    } else {
      expected.erase("peer");
    }
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      {
        ChatStoreWorker worker(file);
        checkShown(testing::runOn(loop, worker.load()).chats);
      }
      EXPECT_EQ(storedRow(file, "damaged_chats", "uuid = 'peer'"), c.keptRow ? damagedRow : "");
      if (c.then == Then::deletes || c.then == Then::deletesUnread) {
        EXPECT_EQ(storedNumber(file, "SELECT COUNT(*) FROM msg_appends WHERE uuid = 'peer'"), 1);
      }
      if (c.name == "an id that is a blob") {
        EXPECT_EQ(storedRow(file, "chats", "typeof(uuid) = 'blob'"), damagedRow);
      }
    }
    loop.stop();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      check(c);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw: " << e.what();
    }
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

// A store whose appended texts were all damaged, with a hundred-odd chats whose messages cannot be
// read: each start names the first few of each kind and counts the rest, instead of a line per row,
// and keeps every damaged row as it was while the chats and the good texts still load.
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
    ScopedSink sink([&](const LogRecord& r) {
      if (r.loggerName == "ChatDatabase" && r.level >= LogLevel::warning) warnings.push_back(r.message);
    });
    std::vector<ChatModel> chats;
    {
      ChatDatabase db(file);
      chats = db.getAllChats();
    }
    sink.remove();

    ASSERT_EQ(chats.size(), static_cast<std::size_t>(goodChats + brokenChats));
    for (const auto& c : chats) {
      if (c.uuid.starts_with("broken-")) {
        EXPECT_TRUE(c.msgLists.empty()) << c.uuid;
        continue;
      }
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
    EXPECT_EQ(told("Part of a stored chat cannot be read and is left out: broken-", "the stored chats"),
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
