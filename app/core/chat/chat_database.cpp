#include "core/chat/chat_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <map>

#include "core/chat/chat_order.h"
#include "core/chat/msg_list_reader.h"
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

// The columns of "chats", in table order.
enum ChatColumn : int {
  uuidColumn,
  ipColumn,
  versionColumn,
  portColumn,
  httpsColumn,
  fingerprintColumn,
  aliasColumn,
  deviceModelColumn,
  deviceTypeColumn,
  scanTimeColumn,
  msgListsColumn,
  unReadCountColumn,
  isOnlineColumn,
  modifyTimeColumn,
  chatColumnCount
};

constexpr std::array<const char*, chatColumnCount> chatColumnNames = {
    "uuid",        "ip",         "version",  "port",     "https",       "fingerprint", "alias",
    "deviceModel", "deviceType", "scanTime", "msgLists", "unReadCount", "isOnline",    "modifyTime"};

// One stored value as a read of its row got it.
struct StoredValue {
  enum class Type { null, integer, text, other, unreadable };
  Type type = Type::unreadable;
  std::int64_t integer = 0;
  std::string_view text;
};

// One row as a scan read it; its texts are valid until the scan goes on.
struct ScannedRow {
  std::int64_t rowid = 0;
  std::vector<StoredValue> values;
};

StoredValue valueOf(const SqliteConnection::Statement& query, int column) {
  if (query.isNull(column)) return {StoredValue::Type::null};
  if (query.isInteger(column)) return {StoredValue::Type::integer, query.integer(column)};
  if (query.isText(column)) return {StoredValue::Type::text, 0, query.textView(column)};
  return {StoredValue::Type::other};
}

// A chat read from its row, value by value: a value that cannot be read takes its column's plain
// default (the ones an older table's missing values take) and is named in `problem`.
struct ChatReading {
  ChatModel chat;
  // The first value that cannot be read and why; empty when the row is read whole.
  std::string problem;
  // The peer's fields the row does not give (bits by ChatColumn), which its texts may tell.
  unsigned untold = 0;
};

ChatReading readChatRow(std::string_view uuid, const std::vector<StoredValue>& values) {
  ChatReading reading;
  ChatModel& c = reading.chat;
  c.uuid = std::string(uuid);
  const auto fails = [&](int column, std::string_view why) {
    reading.untold |= 1u << column;
    if (reading.problem.empty())
      reading.problem = std::string(chatColumnNames[column]) + ": " + std::string(why);
  };
  const auto text = [&](int column, std::string_view fallback) {
    const StoredValue& v = values[column];
    if (v.type == StoredValue::Type::text) return std::string(v.text);
    fails(column, "must be a text");
    return std::string(fallback);
  };
  const auto integer = [&](int column, std::int64_t fallback) {
    const StoredValue& v = values[column];
    if (v.type == StoredValue::Type::integer) return v.integer;
    fails(column, "must be an integer");
    return fallback;
  };
  c.ip = text(ipColumn, "");
  c.version = text(versionColumn, "0");
  c.port = integer(portColumn, 0);
  c.https = integer(httpsColumn, 0);
  c.fingerprint = text(fingerprintColumn, "");
  // A missing name is allowed, and no damage: the device's texts may tell it.
  if (values[aliasColumn].type == StoredValue::Type::null) {
    reading.untold |= 1u << aliasColumn;
  } else {
    c.alias = text(aliasColumn, "");
  }
  if (values[deviceModelColumn].type == StoredValue::Type::text) {
    c.deviceModel = std::string(values[deviceModelColumn].text);
  } else if (values[deviceModelColumn].type != StoredValue::Type::null) {
    fails(deviceModelColumn, "must be a text or null");
  }
  c.deviceType = integer(deviceTypeColumn, 2);
  c.scanTime = integer(scanTimeColumn, 0);
  const StoredValue& messages = values[msgListsColumn];
  if (messages.type == StoredValue::Type::text) {
    try {
      c.msgLists = MsgListReader::read(messages.text);
    } catch (const DecodeError& e) {
      if (reading.problem.empty()) reading.problem = e.what();
      c.msgLists = MsgListReader::readReadable(messages.text);
    }
  } else if (reading.problem.empty()) {
    reading.problem = "msgLists: must be the JSON text of an array";
  }
  c.unReadCount = integer(unReadCountColumn, 0);
  c.isOnline = integer(isOnlineColumn, 0);
  c.modifyTime = integer(modifyTimeColumn, 0);
  return reading;
}

// One text of "msg_appends"; throws what makes it unreadable.
MsgInfo appendedText(const StoredValue& text) {
  if (text.type != StoredValue::Type::text) throw DecodeError("msg", "must be a text");
  return MsgInfo::fromJson(Json::parse(text.text));
}

// The chat of texts whose row cannot be read or is gone: its texts tell the rest (takeUntoldFromTexts
// with every field untold).
ChatModel chatOfTextsAlone(std::string_view uuid) {
  ChatModel chat;
  chat.uuid = std::string(uuid);
  chat.version = "0";
  return chat;
}

// The peer's fields that its chat's row does not give, as its newest text from it tells them.
void takeUntoldFromTexts(ChatModel& chat, unsigned untold) {
  const auto newest =
      std::find_if(chat.msgLists.begin(), chat.msgLists.end(), [](const MsgInfo& m) { return m.received(); });
  if (newest == chat.msgLists.end()) return;
  if (untold & (1u << ipColumn)) chat.ip = newest->ip;
  if (untold & (1u << aliasColumn)) chat.alias = newest->alias;
  if (untold & (1u << deviceModelColumn)) chat.deviceModel = newest->deviceModel;
  if (untold & (1u << deviceTypeColumn)) chat.deviceType = newest->deviceType;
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

// The first read of the file. A plain error there is the file's own (its header gives a format this
// SQLite does not read): it cannot be opened, as a damaged one. Busy, locked, out of reach and the
// like keep their own codes, and the file is left alone.
void checkIntact(SqliteConnection& db) {
  std::string verdict;
  try {
    auto check = db.prepare("PRAGMA quick_check(1)");
    verdict = check.step() ? check.text(0) : std::string("no answer");
  } catch (const SqliteError& e) {
    if (e.code() == SQLITE_ERROR)
      throw SqliteError(std::string("The file cannot be read: ") + e.what(), SQLITE_NOTADB);
    throw;
  }
  if (verdict != "ok") throw SqliteError("The file is damaged: " + verdict, SQLITE_CORRUPT);
}

// The rowid of the first row of `table` from `from` on, none at its end; throws where its pages cannot
// be read.
std::optional<std::int64_t> firstRowFrom(SqliteConnection& db, const std::string& table, std::int64_t from) {
  auto query =
      db.prepare("SELECT rowid FROM " + table + " NOT INDEXED WHERE rowid >= ? ORDER BY rowid LIMIT 1");
  query.bind(1, from);
  if (!query.step()) return std::nullopt;
  return query.integer(0);
}

bool readsFrom(SqliteConnection& db, const std::string& table, std::int64_t from) {
  try {
    firstRowFrom(db, table, from);
    return true;
  } catch (const SqliteError&) {
    return false;
  }
}

// One row kept by a salvage until the table is read: its texts are its own, and its values' texts
// are pointed at them only as it is handed on.
struct HeldRow {
  std::vector<StoredValue> values;
  std::vector<std::string> texts;
};

HeldRow hold(const SqliteConnection::Statement& query, int first, std::size_t count) {
  HeldRow held{std::vector<StoredValue>(count), std::vector<std::string>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    held.values[i] = valueOf(query, first + static_cast<int>(i));
    if (held.values[i].type == StoredValue::Type::text) {
      held.texts[i] = std::string(held.values[i].text);
      held.values[i].text = {};
    }
  }
  return held;
}

// One row whose values cannot all be read together, read value by value: a value that cannot be read
// is `unreadable`.
HeldRow readValueByValue(SqliteConnection& db, const std::string& table,
                         const std::vector<std::string>& columns, std::int64_t rowid) {
  HeldRow held{std::vector<StoredValue>(columns.size()), std::vector<std::string>(columns.size())};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    try {
      auto query = db.prepare("SELECT " + columns[i] + " FROM " + table + " NOT INDEXED WHERE rowid = ?");
      query.bind(1, rowid);
      if (!query.step()) continue;
      HeldRow value = hold(query, 0, 1);
      held.values[i] = value.values[0];
      held.texts[i] = std::move(value.texts[0]);
    } catch (const SqliteError&) {
      held.values[i] = StoredValue{};
    }
  }
  return held;
}

// Where to look for rows again after a long stretch of rowids without one, from `from` on: the rowid
// the pages answer for the first row from there, or, where they cannot be read, the nearest start from
// which they can (looked for twice as far each time, then back); none where they tell of no row.
// A rowid below `from` comes from a damaged page and is not believed: rows are looked for from `from`.
std::optional<std::int64_t> nextRowsFrom(SqliteConnection& db, const std::string& table, std::int64_t from) {
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  try {
    const auto next = firstRowFrom(db, table, from);
    if (!next) return std::nullopt;
    return std::max(*next, from);
  } catch (const SqliteError&) {
  }
  // No read starts at `failed`; `failed + distance` is tried until one does.
  std::int64_t failed = from;
  std::int64_t distance = 1;
  std::optional<std::int64_t> reads;
  while (failed <= last - distance) {
    if (readsFrom(db, table, failed + distance)) {
      reads = failed + distance;
      break;
    }
    failed += distance;
    if (distance <= last / 2) distance *= 2;
  }
  if (!reads) return std::nullopt;
  while (*reads - failed > 1) {
    const std::int64_t middle = failed + (*reads - failed) / 2;
    if (readsFrom(db, table, middle)) {
      reads = middle;
    } else {
      failed = middle;
    }
  }
  return reads;
}

// The rows of a damaged table by rowid, each with what can be read of it. First in the order of its
// pages, as far as they lead; from the first damaged part on, every rowid is looked up on its own,
// from 1 (the first this store gives) on, so that no damaged page hides a row that can still be read
// by its rowid: neither a page that the order of the pages leads through, nor a rowid that a damaged
// page answers and that no row has. Only after `longestGap` rowids in a row without one are the pages
// asked where the next row is. Each failure of the order of the pages is told to `damageLog`.
std::map<std::int64_t, HeldRow> salvageRows(SqliteConnection& db, const std::string& table,
                                            const std::vector<std::string>& columns, LogThrottle& damageLog) {
  std::string select = "SELECT rowid";
  for (const auto& column : columns) select += ", " + column;
  select += " FROM " + table + " NOT INDEXED";
  std::map<std::int64_t, HeldRow> rows;
  try {
    auto query = db.prepare(select + " ORDER BY rowid");
    while (query.step()) rows.try_emplace(query.integer(0), hold(query, 1, columns.size()));
    return rows;
  } catch (const SqliteError& e) {
    damageLog.log("the chat store", "Stepping over a damaged part of the chat store", e.what());
  }
  auto byRowid = db.prepare(select + " WHERE rowid = ?");
  auto exists = db.prepare("SELECT rowid FROM " + table + " NOT INDEXED WHERE rowid = ?");
  // Rowids deleted in a row (texts folded into their chats) leave gaps of this size and more; a lookup
  // of a rowid without a row costs a few microseconds.
  constexpr std::int64_t longestGap = 16384;
  constexpr std::int64_t mostLookups = std::int64_t{1} << 22;
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  std::int64_t misses = 0;
  std::int64_t lookups = 0;
  for (std::int64_t at = 1; lookups < mostLookups;) {
    bool found = rows.contains(at);
    if (!found) {
      ++lookups;
      try {
        byRowid.bind(1, at);
        if (byRowid.step()) {
          rows.emplace(at, hold(byRowid, 1, columns.size()));
          found = true;
        }
      } catch (const SqliteError&) {
        // Its values cannot be read together, or its page cannot be reached.
        try {
          exists.bind(1, at);
          found = exists.step();
        } catch (const SqliteError&) {
        }
        exists.reset();
        if (found) rows.emplace(at, readValueByValue(db, table, columns, at));
      }
      byRowid.reset();
    }
    misses = found ? 0 : misses + 1;
    if (at == last) break;
    if (misses < longestGap) {
      ++at;
      continue;
    }
    const auto next = nextRowsFrom(db, table, at + 1);
    if (!next) break;
    at = *next;
    misses = 0;
  }
  return rows;
}

// Steps through `table` in rowid order, calling `row` with the values of `columns` of each row. In
// salvage nothing damaged stops it (salvageRows); a table that cannot be read at all (its schema)
// throws.
template <class Row>
void scan(SqliteConnection& db, const std::string& table, const std::vector<std::string>& columns,
          bool salvage, LogThrottle& damageLog, Row row) {
  ScannedRow scanned;
  if (salvage) {
    for (auto& [rowid, held] : salvageRows(db, table, columns, damageLog)) {
      scanned.rowid = rowid;
      scanned.values = held.values;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (scanned.values[i].type == StoredValue::Type::text) scanned.values[i].text = held.texts[i];
      }
      row(scanned);
    }
    return;
  }
  std::string sql = "SELECT rowid";
  for (const auto& column : columns) sql += ", " + column;
  sql += " FROM " + table + " NOT INDEXED ORDER BY rowid";
  auto query = db.prepare(sql);
  while (query.step()) {
    scanned.rowid = query.integer(0);
    scanned.values.clear();
    for (int i = 1; i <= static_cast<int>(columns.size()); ++i) scanned.values.push_back(valueOf(query, i));
    row(scanned);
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

ChatDatabase::ChatDatabase(const std::filesystem::path& file, Salvage salvage)
    : _db(std::make_unique<SqliteConnection>(
          file, salvage.readOnly ? SqliteConnection::Mode::readOnly : SqliteConnection::Mode::existingOnly)) {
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
  std::set<std::string, std::less<>> created;
  std::set<std::string, std::less<>> merged;
  _db->transaction([&] {
    keptAside.clear();
    created.clear();
    merged.clear();
    auto upsert = prepareUpsert(*_db);
    auto update = prepareRowUpdate(*_db);
    auto append = _db->prepare("INSERT INTO msg_appends (uuid, msg) VALUES (?, ?)");
    for (const auto& write : writes) {
      const ChatModel& chat = *write.chat;
      if (chat.uuid.empty()) continue;
      // A row read only in part is never written over: it is kept as it is, and the chat as read is
      // written whole in its place (an append would leave its damaged messages to be read again).
      if (_partlyRead.contains(chat.uuid) && !keptAside.contains(chat.uuid)) {
        keepDamagedRow(chat.uuid);
        keptAside.insert(chat.uuid);
        writeRow(upsert, chat);
        clearAppended(chat.uuid);
        continue;
      }
      // The row's other values go with the texts only when this connection read them: a writer that did
      // not (the store could not be read at the start) knows the peer from its texts alone, and the
      // stored values stay.
      if (write.added &&
          (_known.contains(chat.uuid) ? updateRow(*_db, update, chat) : rowExists(chat.uuid))) {
        // Oldest first, so that the order of the appended rows is the order of the messages.
        for (std::size_t i = std::min(*write.added, chat.msgLists.size()); i-- > 0;) {
          append.bind(1, std::string_view(chat.uuid));
          append.bind(2, std::string_view(chat.msgLists[i].toJson().dump()));
          append.step();
          append.reset();
        }
        continue;
      }
      if (!_known.contains(chat.uuid)) {
        // Written by one who never saw what is stored (the store could not be read at the start):
        // the stored messages stay behind the written ones.
        bool partlyRead = false;
        if (auto stored = storedChat(chat.uuid, partlyRead)) {
          if (partlyRead) {
            keepDamagedRow(chat.uuid);
            keptAside.insert(chat.uuid);
          }
          writeRow(upsert, ChatModel::mergeStored(*stored, chat));
          clearAppended(chat.uuid);
          merged.insert(chat.uuid);
          continue;
        }
        created.insert(chat.uuid);
      }
      writeRow(upsert, chat);
      clearAppended(chat.uuid);
    }
  });
  _known.insert(created.begin(), created.end());
  for (const auto& uuid : merged) {
    logger().info("A chat written before its stored messages were read keeps them behind the new ones: " +
                  uuid);
  }
  for (const auto& uuid : keptAside) {
    _partlyRead.erase(uuid);
    logger().warning(
        "A stored chat that could be read only in part is kept as it was in the table damaged_chats, and "
        "its chat is written anew with what could be read: " +
        uuid);
  }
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

// The texts appended to a chat that is written whole (or deleted) are in its row now, but for the
// ones that could not be read: those stay.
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

std::optional<ChatModel> ChatDatabase::storedChat(const std::string& uuid, bool& partlyRead) {
  std::optional<ChatModel> chat;
  unsigned untold = 0;
  {
    auto row = _db->prepare(std::string("SELECT ") + columnNames + " FROM chats WHERE uuid = ?");
    row.bind(1, std::string_view(uuid));
    if (row.step()) {
      std::vector<StoredValue> values;
      for (int i = 0; i < chatColumnCount; ++i) values.push_back(valueOf(row, i));
      ChatReading reading = readChatRow(uuid, values);
      partlyRead = !reading.problem.empty();
      untold = reading.untold;
      chat = std::move(reading.chat);
    }
  }
  auto appended = _db->prepare("SELECT seq, msg FROM msg_appends WHERE uuid = ? ORDER BY seq");
  appended.bind(1, std::string_view(uuid));
  while (appended.step()) {
    try {
      MsgInfo message = appendedText(valueOf(appended, 1));
      if (!chat) {
        chat = chatOfTextsAlone(uuid);
        untold = ~0u;
      }
      chat->msgLists.pushFront(std::move(message));
    } catch (const std::exception& e) {
      _damagedTexts[uuid].insert(appended.integer(0));
      logger().warning("A stored message cannot be read and is skipped: " + uuid, e.what());
    }
  }
  if (chat && untold != 0) takeUntoldFromTexts(*chat, untold);
  return chat;
}

std::vector<ChatModel> ChatDatabase::getAllChats() {
  return readChats(false);
}

std::vector<ChatModel> ChatDatabase::salvageChats() {
  return readChats(true);
}

std::vector<ChatModel> ChatDatabase::readChats(bool salvage) {
  std::vector<ChatModel> chats;
  std::map<std::string, std::size_t, std::less<>> positions;
  // Per chat, the peer's fields its row does not give.
  std::map<std::size_t, unsigned> untold;
  _partlyRead.clear();
  _damagedTexts.clear();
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
  // A salvage keeps what one table gave when the other cannot be read at all.
  std::optional<SqliteError> unreadTable;
  const auto readTable = [&](auto read) {
    try {
      read();
    } catch (const SqliteError& e) {
      if (!salvage) throw;
      if (!unreadTable) unreadTable = e;
    }
  };
  static const std::vector<std::string> chatColumns(chatColumnNames.begin(), chatColumnNames.end());
  // The table itself, never an index: a damaged index hides no row.
  readTable([&] {
    scan(*_db, "chats", chatColumns, salvage, damageLog, [&](const ScannedRow& row) {
      const StoredValue& key = row.values[uuidColumn];
      if (key.type != StoredValue::Type::text || key.text.empty()) {
        // Without its id a row is no one's chat: it stays as it is. An empty or missing id is an
        // older program's row without a device, no damage.
        if (key.type != StoredValue::Type::text && key.type != StoredValue::Type::null) {
          chatLog.log("the stored chats", "A stored chat whose id cannot be read is left as it is",
                      "uuid: must be a text");
        }
        return;
      }
      if (positions.contains(key.text)) return;
      ChatReading reading = readChatRow(key.text, row.values);
      if (!reading.problem.empty()) {
        _partlyRead.insert(reading.chat.uuid);
        chatLog.log("the stored chats",
                    "Part of a stored chat cannot be read and is left out: " + reading.chat.uuid,
                    reading.problem);
      }
      if (reading.untold != 0) untold.emplace(chats.size(), reading.untold);
      positions.emplace(reading.chat.uuid, chats.size());
      chats.push_back(std::move(reading.chat));
    });
  });
  // Messages added since the rows were last written whole, oldest first.
  std::map<std::string, std::vector<std::int64_t>> folded;  // per chat, the appended rows read into it
  readTable([&] {
    if (!tableExists(*_db, "msg_appends")) return;
    scan(*_db, "msg_appends", {"uuid", "msg"}, salvage, damageLog, [&](const ScannedRow& row) {
      const StoredValue& key = row.values[0];
      // A text without a chat's id is no one's: it stays as it is.
      if (key.type != StoredValue::Type::text || key.text.empty()) return;
      const StoredValue& text = row.values[1];
      try {
        MsgInfo message = appendedText(text);
        auto at = positions.find(key.text);
        if (at == positions.end()) {
          // The texts of a chat whose row cannot be read (or is gone with a damaged page) are what is
          // left of it: they make that chat, which the device's texts tell of.
          untold.emplace(chats.size(), ~0u);
          at = positions.emplace(std::string(key.text), chats.size()).first;
          chats.push_back(chatOfTextsAlone(key.text));
        }
        chats[at->second].msgLists.pushFront(std::move(message));
        folded[at->first].push_back(row.rowid);
      } catch (const std::exception& e) {
        _damagedTexts[std::string(key.text)].insert(row.rowid);
        textLog.log("the appended texts",
                    "A stored message cannot be read and is skipped: " + std::string(key.text), e.what());
      }
    });
  });
  for (const auto& [position, fields] : untold) takeUntoldFromTexts(chats[position], fields);
  if (!salvage && !folded.empty()) {
    // Folded into their rows, so that the table of chats holds every message again. Only the rows read
    // go: a damaged one stays as it was, and so does a chat's row read only in part, until its chat is
    // written again.
    _db->transaction([&] {
      auto upsert = prepareUpsert(*_db);
      auto remove = _db->prepare("DELETE FROM msg_appends WHERE seq = ?");
      for (const auto& [uuid, seqs] : folded) {
        if (_partlyRead.contains(uuid)) continue;
        writeRow(upsert, chats[positions.at(uuid)]);
        for (const std::int64_t seq : seqs) {
          remove.bind(1, seq);
          remove.step();
          remove.reset();
        }
      }
    });
  }
  if (chats.empty() && unreadTable) throw *unreadTable;
  _known.clear();
  for (const auto& chat : chats) _known.insert(chat.uuid);
  sortAllChat(chats);
  return chats;
}

void ChatDatabase::deleteChat(const std::string& uuid) {
  bool partlyRead = _partlyRead.contains(uuid);
  _db->transaction([&] {
    // Only what could be read is the person's to delete: a chat this connection has not read is read
    // first, to tell its row read only in part and its appended texts that cannot be read.
    if (!_known.contains(uuid)) storedChat(uuid, partlyRead);
    if (partlyRead) keepDamagedRow(uuid);
    auto remove = _db->prepare("DELETE FROM chats WHERE uuid = ?");
    runWith(remove, uuid);
    clearAppended(uuid);
  });
  if (partlyRead) _partlyRead.erase(uuid);
  _known.erase(uuid);
}

bool ChatDatabase::rowExists(const std::string& uuid) {
  auto row = _db->prepare("SELECT 1 FROM chats WHERE uuid = ?");
  row.bind(1, std::string_view(uuid));
  return row.step();
}

void ChatDatabase::sortAllChat(std::vector<ChatModel>& chats) {
  ChatOrder::sort(chats);
}

}  // namespace kestrow
