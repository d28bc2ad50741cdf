#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/i18n/plural_rule.h"

namespace kestrow {

// One entry of a text table, named by its key path ("dialogs.qr.title").
struct TextEntry {
  enum class Kind {
    text,    // a fixed text, possibly with {named} placeholders
    link,    // the current text of another key of the same table (`text` holds the target path)
    plural,  // one text per plural form, chosen by the table's cardinal rule
    list,    // a list of texts (the alias word lists)
  };
  static constexpr std::array<std::string_view, 6> kPluralFormNames{"zero", "one",  "two",
                                                                    "few",  "many", "other"};

  // One form of a plural text: its index in kPluralFormNames and its text.
  struct PluralText {
    std::uint8_t form = 0;
    std::string text;
  };

  Kind kind = Kind::text;
  std::string text;
  // Only the forms the table gives, by ascending index: the texts that are no plural carry none.
  std::vector<PluralText> plurals;
  std::vector<std::string> list;

  // The text of a form (an index in kPluralFormNames), if the table gives it.
  std::optional<std::string_view> pluralForm(std::size_t index) const;
  PluralForms forms() const;
};

class TextTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The texts that one locale defines, read from its JSON file: nested objects are sections, strings
// are texts ("@:path" is a link), arrays of strings are lists, and an object whose members are all
// plural form names with string values is a plural text. Immutable once read.
class TextTable {
 public:
  // Limits for a table file; ours are far below them, anything above is a broken file.
  static constexpr std::size_t kMaxFileBytes = 2 * 1024 * 1024;
  static constexpr int kMaxDepth = 8;
  static constexpr std::size_t kMaxTextBytes = 64 * 1024;
  static constexpr std::size_t kMaxListEntries = 1024;

  TextTable() = default;

  // Throws TextTableError naming `origin` and what is wrong.
  static TextTable parse(std::string_view json, std::string_view origin);
  static TextTable load(const std::filesystem::path& file);

  const TextEntry* find(std::string_view key) const;
  // Key paths in file order.
  const std::vector<std::string>& keys() const { return _keys; }
  // Section paths ("dialogs", "dialogs.qr") in file order.
  const std::vector<std::string>& sections() const { return _sections; }
  bool definesSection(std::string_view path) const;
  bool empty() const { return _keys.empty(); }

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  std::unordered_map<std::string, TextEntry, KeyHash, std::equal_to<>> _entries;
  std::vector<std::string> _keys;
  std::vector<std::string> _sections;

  friend class TextTableReader;
};

}  // namespace kestrow
