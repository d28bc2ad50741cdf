/*
 * Wraps one SQLite connection and its prepared statements, turning each failing call into a
 * SqliteError that carries SQLite's message and extended code. Opening first makes the parent
 * directories when creating and narrows the database and journal files to the owner, then opens
 * the file and sets a busy timeout. A Statement keeps its connection's handle so that a failure
 * reports that connection's error. SqliteError::damaged tells codes that speak of a damaged file
 * from the rest.
 */
#include "core/chat/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow {
namespace {

// A null handle means the open could not allocate one, so there is no message to ask for and
// SQLITE_NOMEM stands in.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"),
                    db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

// SQLite gives its journals the mode of the database file, so the file is made (or narrowed) to the
// owner's only before SQLite opens it; journals left by an older program are narrowed too.
void keepToOwner(const std::filesystem::path& file, bool create) {
  // O_CREAT with mode 0600 makes a new file owner-only; an existing file is narrowed by the loop
  // below, and a failed open is left for SQLite to report.
  if (create) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  // The empty suffix is the database itself; a missing file fails stat and is skipped, and 0077
  // catches any group or other permission bit.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string path = file.string() + suffix;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0077) != 0) ::chmod(path.c_str(), 0600);
  }
}

}  // namespace

bool SqliteError::damaged() const {
  // The low byte of an extended code is its primary code, so SQLITE_IOERR_READ falls into the
  // SQLITE_IOERR case and is told apart there by the full code.
  switch (_code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return true;
    case SQLITE_IOERR:
      // What the disk could not give; a failed write (a full disk, a lost mount) says nothing of the file.
      return _code == SQLITE_IOERR_READ || _code == SQLITE_IOERR_SHORT_READ ||
             _code == SQLITE_IOERR_CORRUPTFS;
    default:
      return false;
  }
}

SqliteConnection::Statement::Statement(sqlite3* db, std::string_view sql) : _db(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &_statement, nullptr) != SQLITE_OK) {
    fail(db, "Preparing a statement failed");
  }
}

SqliteConnection::Statement::~Statement() {
  sqlite3_finalize(_statement);
}

void SqliteConnection::Statement::bind(int position, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view may end right after
  // binding.
  if (sqlite3_bind_text64(_statement, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    fail(_db, "Binding a text failed");
  }
}

void SqliteConnection::Statement::bind(int position, std::int64_t value) {
  if (sqlite3_bind_int64(_statement, position, value) != SQLITE_OK) fail(_db, "Binding an integer failed");
}

void SqliteConnection::Statement::bindNull(int position) {
  if (sqlite3_bind_null(_statement, position) != SQLITE_OK) fail(_db, "Binding null failed");
}

bool SqliteConnection::Statement::step() {
  const int result = sqlite3_step(_statement);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Any other result, SQLITE_BUSY after the timeout included, throws; fail never returns, so
  // nothing is returned here.
  fail(_db, "A statement failed");
}

void SqliteConnection::Statement::reset() {
  // Reset lets the statement run again, and clearing sets every parameter back to null so no value
  // carries over into the next run.
  sqlite3_reset(_statement);
  sqlite3_clear_bindings(_statement);
}

bool SqliteConnection::Statement::isNull(int column) const {
  return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

bool SqliteConnection::Statement::isText(int column) const {
  return sqlite3_column_type(_statement, column) == SQLITE_TEXT;
}

bool SqliteConnection::Statement::isInteger(int column) const {
  return sqlite3_column_type(_statement, column) == SQLITE_INTEGER;
}

std::string SqliteConnection::Statement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
  // A NULL column gives a null pointer, read as empty text; the length is taken after the text
  // call so it counts the UTF-8 bytes.
  if (!bytes) return {};
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(_statement, column)));
}

// The view points into SQLite's own buffer and is good only until this statement steps, resets or
// converts that column.
std::string_view SqliteConnection::Statement::textView(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
  if (!bytes) return {};
  return std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(_statement, column)));
}

std::int64_t SqliteConnection::Statement::integer(int column) const {
  return sqlite3_column_int64(_statement, column);
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file, Mode mode) {
  const bool create = mode == Mode::create;
  std::error_code ignored;
  if (create && file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  keepToOwner(file, create);
  const int access = mode == Mode::readOnly ? SQLITE_OPEN_READONLY
                                            : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  const int result = sqlite3_open_v2(file.c_str(), &_db, access | SQLITE_OPEN_NOMUTEX, nullptr);
  // On failure SQLite can still hand back a handle, so message and code are read from it before it
  // is closed.
  if (result != SQLITE_OK) {
    const std::string text = _db ? sqlite3_errmsg(_db) : "out of memory";
    const int code = _db ? sqlite3_extended_errcode(_db) : result;
    sqlite3_close(_db);
    throw SqliteError("Opening " + file.string() + " failed: " + text, code);
  }
  // Another process holding the file (a second start during its hand-over) is waited for a moment.
  sqlite3_busy_timeout(_db, 2000);
}

SqliteConnection::~SqliteConnection() {
  sqlite3_close(_db);
}

void SqliteConnection::exec(std::string_view sql) {
  const std::string statement(sql);
  char* message = nullptr;
  if (sqlite3_exec(_db, statement.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(_db);
    sqlite3_free(message);
    throw SqliteError(text, sqlite3_extended_errcode(_db));
  }
}

std::int64_t SqliteConnection::changes() const {
  return sqlite3_changes64(_db);
}

// The result is ignored and nothing throws, so it can run while an exception unwinds after a
// failed statement.
void SqliteConnection::rollback() noexcept {
  sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace kestrow
