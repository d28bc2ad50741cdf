#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/i18n/text_table.h"

namespace kestrow {

// Where a locale's text table comes from: one already read, or its file, read when the table is first
// needed. Only one of the 46 tables is on screen at a time; the others cost nothing until a person
// picks their language. Safe to use from any thread.
class TextTableSource {
 public:
  explicit TextTableSource(std::shared_ptr<const TextTable> table);
  explicit TextTableSource(std::filesystem::path file);
  TextTableSource(const TextTableSource&) = delete;
  TextTableSource& operator=(const TextTableSource&) = delete;

  // The table, read from the file on the first call. None when the file cannot be read as a table
  // (logged on that first call; the locale then shows English).
  std::shared_ptr<const TextTable> table() const;
  bool isRead() const;

  // The table's own plain text under "locale" (its name in its own language), or none. A table not
  // read yet is not kept for this: the language page lists every locale by name.
  std::optional<std::string> localeName() const;

 private:
  std::filesystem::path _file;
  mutable std::mutex _mutex;
  mutable bool _read = false;
  mutable std::shared_ptr<const TextTable> _table;
  mutable std::optional<std::optional<std::string>> _localeName;
};

}  // namespace kestrow
