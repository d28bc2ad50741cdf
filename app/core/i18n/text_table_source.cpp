/*
 * Supplies a locale's table, either one built up front or a file read on first use, with all state
 * guarded by one mutex. table() tries the file at most once, whether or not the read succeeds.
 * localeName() answers from the loaded table when there is one; otherwise it reads the file once,
 * throws the table away and caches only the name.
 */
#include "core/i18n/text_table_source.h"

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& textTableSourceLog() {
  return Logger::named("LocaleSettings");
}

std::optional<std::string> plainLocaleText(const TextEntry* entry) {
  // Only a plain text counts as a name; a link, plural or list under "locale" gives none.
  if (!entry || entry->kind != TextEntry::Kind::text) return std::nullopt;
  return entry->text;
}

}  // namespace

TextTableSource::TextTableSource(std::shared_ptr<const TextTable> table)
    : _read(true), _table(std::move(table)) {}

TextTableSource::TextTableSource(std::filesystem::path file) : _file(std::move(file)) {}

std::shared_ptr<const TextTable> TextTableSource::table() const {
  std::lock_guard lock(_mutex);
  if (!_read) {
    // The flag is set before the load, so a broken file is tried and logged once; _table then
    // stays null.
    _read = true;
    try {
      _table = std::make_shared<const TextTable>(TextTable::load(_file));
    } catch (const TextTableError& error) {
      textTableSourceLog().warning("Unreadable text table, showing English", error.what());
    }
  }
  return _table;
}

bool TextTableSource::isRead() const {
  std::lock_guard lock(_mutex);
  return _read;
}

std::optional<std::string> TextTableSource::localeName() const {
  std::lock_guard lock(_mutex);
  if (_read) return _table ? plainLocaleText(_table->find("locale")) : std::nullopt;
  // The outer optional marks that the file was already tried and the inner one holds the answer,
  // so a file without a name is not read again.
  if (!_localeName) {
    // Read as the table itself would be, so that a broken file gets no name of its own here either.
    try {
      _localeName = plainLocaleText(TextTable::load(_file).find("locale"));
    } catch (const TextTableError&) {
      _localeName = std::optional<std::string>();
    }
  }
  return *_localeName;
}

}  // namespace kestrow
