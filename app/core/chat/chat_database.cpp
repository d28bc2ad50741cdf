#include "core/chat/chat_database.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <limits>
#include <map>

#include "core/chat/chat_order.h"
#include "core/chat/sqlite_connection.h"
#include "core/runtime/log_throttle.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& logger() {
  return Logger::named("ChatDatabase");
}

// The columns in table order. `uuid` may never be null: a chat without an id is never stored.
constexpr const char* columns =
    "uuid TEXT NOT NULL PRIMARY KEY, ip TEXT NOT NULL, version TEXT NOT NULL, port INTEGER NOT NULL, "
    "https INTEGER NOT NULL, fingerprint TEXT NOT NULL, alias TEXT, deviceModel TEXT, "
    "deviceType INTEGER NOT NULL, scanTime INTEGER NOT NULL, msgLists TEXT NOT NULL, "
    "unReadCount INTEGER NOT NULL, isOnline INTEGER NOT NULL, modifyTime INTEGER NOT NULL";

constexpr const char* columnNames =
    "uuid, ip, version, port, https, fingerprint, alias, deviceModel, deviceType, scanTime, msgLists, "
    "unReadCount, isOnline, modifyTime";

// What an old table may hold where the current one wants a value.
constexpr const char* migratedValues =
    "uuid, COALESCE(ip, ''), COALESCE(version, '0'), COALESCE(port, 0), COALESCE(https, 0), "
    "COALESCE(fingerprint, ''), alias, deviceModel, COALESCE(deviceType, 2), COALESCE(scanTime, 0), "
    "COALESCE(msgLists, '[]'), COALESCE(unReadCount, 0), COALESCE(isOnline, 0), COALESCE(modifyTime, 0)";

bool tableExists(SqliteConnection& db, const char* name) {
  auto query = db.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name=?");
  query.bind(1, std::string_view(name));
  return query.step();
}

Json columnValue(const SqliteConnection::Statement& row, int column) {
  if (row.isNull(column)) return nullptr;
  if (row.isInteger(column)) return row.integer(column);
  if (row.isText(column)) return row.text(column);
  return "<not a text or an integer>";  // read as a type error by the record
}

// Writes one chat whole, replacing its row or adding one.
SqliteConnection::Statement prepareUpsert(SqliteConnection& db) {
  return db.prepare(
      std::string("INSERT INTO chats (") + columnNames +
      ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(uuid) DO UPDATE SET ip=excluded.ip, "
      "version=excluded.version, port=excluded.port, https=excluded.https, "
      "fingerprint=excluded.fingerprint, alias=excluded.alias, deviceModel=excluded.deviceModel, "
      "deviceType=excluded.deviceType, scanTime=excluded.scanTime, msgLists=excluded.msgLists, "
      "unReadCount=excluded.unReadCount, isOnline=excluded.isOnline, modifyTime=excluded.modifyTime");
}

// A chat without an id is not written.
void writeRow(SqliteConnection::Statement& upsert, const ChatModel& chat) {
  if (chat.uuid.empty()) return;
  const std::string messages = ChatModel::messagesText(chat.msgLists);
  upsert.bind(1, std::string_view(chat.uuid));
  upsert.bind(2, std::string_view(chat.ip));
  upsert.bind(3, std::string_view(chat.version));
  upsert.bind(4, chat.port);
  upsert.bind(5, chat.https);
  upsert.bind(6, std::string_view(chat.fingerprint));
  upsert.bind(7, std::string_view(chat.alias));
  if (chat.deviceModel) {
    upsert.bind(8, std::string_view(*chat.deviceModel));
  } else {
    upsert.bindNull(8);
  }
  upsert.bind(9, chat.deviceType);
  upsert.bind(10, chat.scanTime);
  upsert.bind(11, std::string_view(messages));
  upsert.bind(12, chat.unReadCount);
  upsert.bind(13, chat.isOnline);
  upsert.bind(14, chat.modifyTime);
  upsert.step();
  upsert.reset();
}

// A chat's columns other than its messages, and its id last.
SqliteConnection::Statement prepareRowUpdate(SqliteConnection& db) {
  return db.prepare(
      "UPDATE chats SET ip=?, version=?, port=?, https=?, fingerprint=?, alias=?, deviceModel=?, "
      "deviceType=?, scanTime=?, unReadCount=?, isOnline=?, modifyTime=? WHERE uuid=?");
}

// True when the chat has a row (which is then updated).
bool updateRow(SqliteConnection& db, SqliteConnection::Statement& update, const ChatModel& chat) {
  update.bind(1, std::string_view(chat.ip));
  update.bind(2, std::string_view(chat.version));
  update.bind(3, chat.port);
  update.bind(4, chat.https);
  update.bind(5, std::string_view(chat.fingerprint));
  update.bind(6, std::string_view(chat.alias));
  if (chat.deviceModel) {
    update.bind(7, std::string_view(*chat.deviceModel));
  } else {
    update.bindNull(7);
  }
  update.bind(8, chat.deviceType);
  update.bind(9, chat.scanTime);
  update.bind(10, chat.unReadCount);
  update.bind(11, chat.isOnline);
  update.bind(12, chat.modifyTime);
  update.bind(13, std::string_view(chat.uuid));
  update.step();
  update.reset();
  return db.changes() > 0;
}

void runWith(SqliteConnection::Statement& statement, std::string_view uuid) {
  statement.bind(1, uuid);
  statement.step();
  statement.reset();
}

void checkIntact(SqliteConnection& db) {
  auto check = db.prepare("PRAGMA quick_check(1)");
  const std::string verdict = check.step() ? check.text(0) : std::string("no answer");
  if (verdict != "ok") throw SqliteError("The file is damaged: " + verdict, SQLITE_CORRUPT);
}

// Steps through `sql` (which selects the rowid first and takes the rowid to start after as its one
// parameter, in rowid order), calling `row` for each. In salvage a damaged part is stepped over by
// starting again further on, each time twice as far, so rows beyond the damage are still reached;
// each step over is told to `damageLog`.
template <class Row>
void scan(SqliteConnection& db, const std::string& sql, bool salvage, LogThrottle& damageLog, Row row) {
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  std::int64_t jump = 1;
  for (int failures = 0;; ++failures) {
    try {
      auto query = db.prepare(sql);
      query.bind(1, after);
      while (query.step()) {
        after = query.integer(0);
        jump = 1;
        row(query);
      }
      return;
    } catch (const SqliteError& e) {
      if (!salvage || failures >= 48) throw;
      damageLog.log("the chat store", "Stepping over a damaged part of the chat store", e.what());
      if (after == std::numeric_limits<std::int64_t>::min()) after = 0;
      after += jump;
      jump *= 2;
    }
  }
}

}  // namespace

ChatDatabase::ChatDatabase(const std::filesystem::path& file)
    : _db(std::make_unique<SqliteConnection>(file)) {
  checkIntact(*_db);
  // Many small writes: the write-ahead log keeps each of them short and lets a crash lose at most
  // the last one.
  _db->exec("PRAGMA journal_mode=WAL");
  _db->exec("PRAGMA synchronous=NORMAL");
  _opening = createDatabase();
  _db->exec(
      "CREATE TABLE IF NOT EXISTS msg_appends (seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, "
      "msg TEXT NOT NULL)");
  _db->exec("CREATE INDEX IF NOT EXISTS msg_appends_by_chat ON msg_appends (uuid)");
  _db->exec("PRAGMA user_version=1");
}

ChatDatabase::ChatDatabase(const std::filesystem::path& file, Salvage)
    : _db(std::make_unique<SqliteConnection>(file, SqliteConnection::Mode::existingOnly)) {}

ChatDatabase::~ChatDatabase() = default;

ChatDatabase::Opening ChatDatabase::createDatabase() {
  if (!tableExists(*_db, "chats")) {
    if (tableExists(*_db, "chats_temp")) {
      // An older program stopped between dropping the old table and renaming the copy: the copy holds
      // every chat, so it becomes the table.
      logger().info("ChatDatabase-旧表迁移");
      _db->transaction([&] { _db->exec("ALTER TABLE chats_temp RENAME TO chats"); });
    } else {
      logger().info("ChatDatabase-创建新表");
      _db->exec(std::string("CREATE TABLE chats (") + columns + ")");
      return Opening::created;
    }
  }
  logger().info("ChatDatabase-旧表");
  auto info = _db->prepare("PRAGMA table_info(chats)");
  bool keyed = false;
  bool notNull = false;
  while (info.step()) {
    if (info.text(1) == "uuid" && info.integer(5) == 1) {
      keyed = true;
      notNull = info.integer(3) == 1;
    }
  }
  if (keyed && notNull) return Opening::kept;
  logger().info("ChatDatabase-旧表迁移");
  migrate();
  return Opening::migrated;
}

// One transaction: a failure (or a crash) leaves the old table as it was, and the next open tries
// again. Rows without an id go; of rows sharing an id the most recently changed one stays.
void ChatDatabase::migrate() {
  _db->transaction([&] {
    _db->exec("DROP TABLE IF EXISTS chats_temp");
    _db->exec(std::string("CREATE TABLE chats_temp (") + columns + ")");
    _db->exec(std::string("INSERT OR REPLACE INTO chats_temp (") + columnNames + ") SELECT " +
              migratedValues +
              " FROM chats WHERE uuid IS NOT NULL AND uuid != '' ORDER BY COALESCE(modifyTime, 0), rowid");
    _db->exec("DROP TABLE chats");
    _db->exec("ALTER TABLE chats_temp RENAME TO chats");
  });
}

void ChatDatabase::updateChats(const std::vector<ChatModel>& chats) {
  std::vector<ChatWrite> writes;
  for (const auto& chat : chats) writes.push_back({std::make_shared<const ChatModel>(chat), std::nullopt});
  writeChats(writes);
}

void ChatDatabase::updateChats(const std::vector<std::shared_ptr<const ChatModel>>& chats) {
  std::vector<ChatWrite> writes;
  for (const auto& chat : chats) writes.push_back({chat, std::nullopt});
  writeChats(writes);
}

void ChatDatabase::writeChats(const std::vector<ChatWrite>& writes) {
  std::set<std::string, std::less<>> keptAside;
  _db->transaction([&] {
    keptAside.clear();
    auto upsert = prepareUpsert(*_db);
    auto update = prepareRowUpdate(*_db);
    auto append = _db->prepare("INSERT INTO msg_appends (uuid, msg) VALUES (?, ?)");
    for (const auto& write : writes) {
      const ChatModel& chat = *write.chat;
      if (chat.uuid.empty()) continue;
      // A row that could not be read is never written over: what memory holds of its chat is not it.
      if (_unreadableRows.contains(chat.uuid) && !keptAside.contains(chat.uuid)) {
        keepDamagedRow(chat.uuid);
        keptAside.insert(chat.uuid);
        writeRow(upsert, withStrandedTexts(chat));
        clearAppended(chat.uuid);
        continue;
      }
      if (write.added && updateRow(*_db, update, chat)) {
        // Oldest first, so that the order of the appended rows is the order of the messages.
        for (std::size_t i = std::min(*write.added, chat.msgLists.size()); i-- > 0;) {
          append.bind(1, std::string_view(chat.uuid));
          append.bind(2, std::string_view(chat.msgLists[i].toJson().dump()));
          append.step();
          append.reset();
        }
        continue;
      }
      writeRow(upsert, chat);
      clearAppended(chat.uuid);
    }
  });
  for (const auto& uuid : keptAside) {
    _unreadableRows.erase(uuid);
    if (const auto stranded = _stranded.find(uuid); stranded != _stranded.end()) _stranded.erase(stranded);
    logger().warning(
        "A stored chat that cannot be read is kept as it was in the table damaged_chats, and its chat is "
        "written anew with the texts that can be read: " +
        uuid);
  }
}

ChatModel ChatDatabase::withStrandedTexts(const ChatModel& chat) const {
  const auto stranded = _stranded.find(chat.uuid);
  if (stranded == _stranded.end()) return chat;
  // They are older than anything the chat gained since they were read; the ones the chat already holds
  // (put back by its owner) are not doubled.
  std::set<std::string> held;
  for (const auto& message : chat.msgLists) held.insert(message.toJson().dump());
  std::vector<MsgInfo> messages = chat.msgLists.toVector();
  const std::size_t own = messages.size();
  for (const auto& message : stranded->second) {
    if (!held.contains(message.toJson().dump())) messages.push_back(message);
  }
  if (messages.size() == own) return chat;
  ChatModel whole = chat;
  whole.msgLists = MsgList(std::move(messages));
  return whole;
}

// Copied as it is, every value of its own type: the table's columns take any value unchanged.
void ChatDatabase::keepDamagedRow(const std::string& uuid) {
  _db->exec(std::string("CREATE TABLE IF NOT EXISTS damaged_chats (keptAt INTEGER NOT NULL, ") + columnNames +
            ")");
  auto keep = _db->prepare(std::string("INSERT INTO damaged_chats (keptAt, ") + columnNames + ") SELECT ?, " +
                           columnNames + " FROM chats WHERE uuid = ?");
  keep.bind(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count());
  keep.bind(2, std::string_view(uuid));
  keep.step();
}

// The texts appended to a chat that is written whole are in its row now, but for the ones that could
// not be read: those stay.
void ChatDatabase::clearAppended(const std::string& uuid) {
  const auto damaged = _damagedTexts.find(uuid);
  if (damaged == _damagedTexts.end()) {
    auto clear = _db->prepare("DELETE FROM msg_appends WHERE uuid = ?");
    runWith(clear, uuid);
    return;
  }
  std::vector<std::int64_t> read;
  auto appended = _db->prepare("SELECT seq FROM msg_appends WHERE uuid = ?");
  appended.bind(1, std::string_view(uuid));
  while (appended.step()) {
    if (!damaged->second.contains(appended.integer(0))) read.push_back(appended.integer(0));
  }
  auto remove = _db->prepare("DELETE FROM msg_appends WHERE seq = ?");
  for (const std::int64_t seq : read) {
    remove.bind(1, seq);
    remove.step();
    remove.reset();
  }
}

std::vector<ChatModel> ChatDatabase::getAllChats() {
  return readChats(false);
}

std::vector<ChatModel> ChatDatabase::salvageChats() {
  return readChats(true);
}

std::vector<ChatModel> ChatDatabase::readChats(bool salvage) {
  static constexpr const char* keys[] = {
      "uuid",        "ip",         "version",  "port",     "https",       "fingerprint", "alias",
      "deviceModel", "deviceType", "scanTime", "msgLists", "unReadCount", "isOnline",    "modifyTime"};
  std::vector<ChatModel> chats;
  std::map<std::string, std::size_t, std::less<>> positions;
  _unreadableRows.clear();
  _damagedTexts.clear();
  _stranded.clear();
  constexpr int msgListsColumn = 10;
  // A store damaged at its root fails each step over alike, dozens of times: the first ones are
  // written, and one line says how many more there were.
  LogThrottle damageLog(logger(), LogLevel::warning, LogThrottle::Limits{.perSource = 3, .perMinute = 3});
  // Damaged rows are told alike: a store whose every appended text is damaged has thousands of them,
  // found again at every start as long as the rows are kept. The first few of each kind are named.
  constexpr LogThrottle::Limits rowLimits{.perSource = 10, .perMinute = 10};
  LogThrottle chatLog(logger(), LogLevel::warning, rowLimits);
  LogThrottle textLog(logger(), LogLevel::warning, rowLimits);
  struct Summary {
    std::array<LogThrottle*, 3> logs;
    ~Summary() {
      for (LogThrottle* log : logs) log->flush();
    }
  } summary{{&damageLog, &chatLog, &textLog}};
  // The table itself, never an index: a damaged index hides no row.
  scan(*_db,
       std::string("SELECT rowid, ") + columnNames + " FROM chats NOT INDEXED WHERE rowid > ? ORDER BY rowid",
       salvage, damageLog, [&](const SqliteConnection::Statement& query) {
         if (query.isNull(1) || query.textView(1).empty()) return;
         // The messages' text, nearly all of the row, is read where SQLite holds it.
         const bool messagesAsText = query.isText(1 + msgListsColumn);
         Json row = Json::object();
         for (int i = 0; i < 14; ++i) {
           if (i != msgListsColumn || !messagesAsText) row[keys[i]] = columnValue(query, i + 1);
         }
         try {
           ChatModel chat = messagesAsText ? ChatModel::fromJson(row, query.textView(1 + msgListsColumn))
                                           : ChatModel::fromJson(row);
           if (positions.contains(chat.uuid)) return;
           positions.emplace(chat.uuid, chats.size());
           chats.push_back(std::move(chat));
         } catch (const std::exception& e) {
           _unreadableRows.insert(query.text(1));
           chatLog.log("the stored chats", "A stored chat cannot be read and is skipped: " + query.text(1),
                       e.what());
         }
       });
  // Messages added since the rows were last written whole, oldest first.
  std::map<std::string, bool> appended;
  std::vector<std::int64_t> folded;  // the appended rows read into their chats
  if (tableExists(*_db, "msg_appends")) {
    scan(*_db, "SELECT seq, uuid, msg FROM msg_appends WHERE seq > ? ORDER BY seq", salvage, damageLog,
         [&](const SqliteConnection::Statement& query) {
           const auto uuid = query.textView(1);
           const auto at = positions.find(uuid);
           // The texts of a chat whose row cannot be read are read all the same: they are what is left
           // of it, and go into its row when it is written again.
           const bool stranded = at == positions.end() && _unreadableRows.contains(uuid);
           if (at == positions.end() && !stranded) return;
           try {
             MsgInfo message = MsgInfo::fromJson(Json::parse(query.textView(2)));
             if (stranded) {
               _stranded[std::string(uuid)].pushFront(std::move(message));
               return;
             }
             chats[at->second].msgLists.pushFront(std::move(message));
             appended[at->first] = true;
             folded.push_back(query.integer(0));
           } catch (const std::exception& e) {
             _damagedTexts[std::string(uuid)].insert(query.integer(0));
             textLog.log("the appended texts",
                         "A stored message cannot be read and is skipped: " + std::string(uuid), e.what());
           }
         });
  }
  if (!salvage && !appended.empty()) {
    // Folded into their rows, so that the table of chats holds every message again. Only the rows read
    // go: a damaged one, or one of a chat that cannot be read, stays as it was.
    _db->transaction([&] {
      auto upsert = prepareUpsert(*_db);
      for (const auto& [uuid, yes] : appended) writeRow(upsert, chats[positions.at(uuid)]);
      auto remove = _db->prepare("DELETE FROM msg_appends WHERE seq = ?");
      for (const std::int64_t seq : folded) {
        remove.bind(1, seq);
        remove.step();
        remove.reset();
      }
    });
  }
  sortAllChat(chats);
  return chats;
}

void ChatDatabase::deleteChat(const std::string& uuid) {
  const bool unreadable = _unreadableRows.contains(uuid);
  _db->transaction([&] {
    // Only what could be read is the person's to delete.
    if (unreadable) keepDamagedRow(uuid);
    auto remove = _db->prepare("DELETE FROM chats WHERE uuid = ?");
    runWith(remove, uuid);
    auto appended = _db->prepare("DELETE FROM msg_appends WHERE uuid = ?");
    runWith(appended, uuid);
  });
  if (unreadable) _unreadableRows.erase(uuid);
}

void ChatDatabase::sortAllChat(std::vector<ChatModel>& chats) {
  ChatOrder::sort(chats);
}

}  // namespace kestrow
