#include "core/chat/chat_database.h"

#include "core/chat/chat_order.h"
#include "core/chat/sqlite_connection.h"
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
  const Json row = chat.toJson();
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
  upsert.bind(11, std::string_view(row["msgLists"].get_ref<const std::string&>()));
  upsert.bind(12, chat.unReadCount);
  upsert.bind(13, chat.isOnline);
  upsert.bind(14, chat.modifyTime);
  upsert.step();
  upsert.reset();
}

}  // namespace

ChatDatabase::ChatDatabase(const std::filesystem::path& file)
    : _db(std::make_unique<SqliteConnection>(file)) {
  // Many small writes of whole chats: the write-ahead log keeps each of them short and lets a crash
  // lose at most the last one.
  _db->exec("PRAGMA journal_mode=WAL");
  _db->exec("PRAGMA synchronous=NORMAL");
  _opening = createDatabase();
  _db->exec("PRAGMA user_version=1");
}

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
  _db->transaction([&] {
    auto upsert = prepareUpsert(*_db);
    for (const auto& chat : chats) writeRow(upsert, chat);
  });
}

void ChatDatabase::updateChats(const std::vector<std::shared_ptr<const ChatModel>>& chats) {
  _db->transaction([&] {
    auto upsert = prepareUpsert(*_db);
    for (const auto& chat : chats) writeRow(upsert, *chat);
  });
}

std::vector<ChatModel> ChatDatabase::getAllChats() {
  static constexpr const char* keys[] = {
      "uuid",        "ip",         "version",  "port",     "https",       "fingerprint", "alias",
      "deviceModel", "deviceType", "scanTime", "msgLists", "unReadCount", "isOnline",    "modifyTime"};
  auto query =
      _db->prepare(std::string("SELECT ") + columnNames + " FROM chats WHERE uuid IS NOT NULL AND uuid != ?");
  query.bind(1, std::string_view(""));
  std::vector<ChatModel> chats;
  constexpr int msgListsColumn = 10;
  while (query.step()) {
    // The messages' text, nearly all of the row, is read where SQLite holds it.
    const bool messagesAsText = query.isText(msgListsColumn);
    Json row = Json::object();
    for (int i = 0; i < 14; ++i) {
      if (i != msgListsColumn || !messagesAsText) row[keys[i]] = columnValue(query, i);
    }
    try {
      chats.push_back(messagesAsText ? ChatModel::fromJson(row, query.textView(msgListsColumn))
                                     : ChatModel::fromJson(row));
    } catch (const std::exception& e) {
      logger().warning("A stored chat cannot be read and is skipped: " + query.text(0), e.what());
    }
  }
  sortAllChat(chats);
  return chats;
}

void ChatDatabase::deleteChat(const std::string& uuid) {
  auto remove = _db->prepare("DELETE FROM chats WHERE uuid = ?");
  remove.bind(1, std::string_view(uuid));
  remove.step();
}

void ChatDatabase::sortAllChat(std::vector<ChatModel>& chats) {
  ChatOrder::sort(chats);
}

}  // namespace kestrow
