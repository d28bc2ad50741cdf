#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrow {

// A failure of SQLite, with the library's own text and its result code.
class SqliteError : public std::runtime_error {
 public:
  explicit SqliteError(const std::string& text, int code = 0) : std::runtime_error(text), _code(code) {}
  // The extended result code; 0 when it is not SQLite's.
  int code() const { return _code; }
  // The file is damaged, not a database at all, or cannot be read from the disk: it cannot be trusted
  // for anything but salvage. Being busy, locked, out of reach or read-only is not damage.
  bool damaged() const;

 private:
  int _code;
};

// One SQLite database file, used from one thread at a time. Values only ever reach SQL as bound
// parameters of prepared statements; `exec` is for fixed statements without values.
class SqliteConnection {
 public:
  // A prepared statement; bind, then step through the rows.
  class Statement {
   public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions start at 1.
    void bind(int position, std::string_view text);
    void bind(int position, std::int64_t value);
    void bindNull(int position);
    // True while there is a row to read.
    bool step();
    void reset();

    bool isNull(int column) const;
    bool isText(int column) const;
    bool isInteger(int column) const;
    std::string text(int column) const;
    // The same without a copy; valid until the next step or reset.
    std::string_view textView(int column) const;
    std::int64_t integer(int column) const;

   private:
    sqlite3* _db;
    sqlite3_stmt* _statement = nullptr;
  };

  enum class Mode { create, existingOnly, readOnly };

  // Opens (or creates) the file; its folder is made when missing. The file and the journals SQLite
  // makes beside it are the owner's only: they hold conversations. `readOnly` opens an existing file
  // that nothing is written to.
  explicit SqliteConnection(const std::filesystem::path& file, Mode mode = Mode::create);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void exec(std::string_view sql);
  Statement prepare(std::string_view sql) { return Statement(_db, sql); }
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;

  // Runs `work` inside one transaction: committed when it returns, rolled back when it throws.
  template <class Work>
  void transaction(Work&& work) {
    exec("BEGIN IMMEDIATE");
    try {
      work();
    } catch (...) {
      rollback();
      throw;
    }
    exec("COMMIT");
  }

 private:
  void rollback() noexcept;

  sqlite3* _db = nullptr;
};

}  // namespace kestrow
