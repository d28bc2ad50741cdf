/*
 * Reads a locale's JSON text table into a TextTable under fixed limits on size, depth, text length
 * and list length. parse caps the raw size, reads the document with a bounded depth, and hands the
 * root object to TextTableReader. The reader walks the sections recursively and sorts each member
 * into a text, link, list, plural or section. It fills the table's entry map, its key order and
 * its section order. Any broken rule throws TextTableError with the origin and key path. Because
 * the table is built locally, a caller gets either the whole table or an exception. load reads a
 * file in chunks and passes it to parse.
 */
#include "core/i18n/text_table.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/model/bounded_json.h"

namespace kestrow {

// A linear scan, which is enough because an entry holds at most six forms.
std::optional<std::string_view> TextEntry::pluralForm(std::size_t index) const {
  for (const auto& plural : plurals) {
    if (plural.form == index) return std::string_view(plural.text);
  }
  return std::nullopt;
}

// One optional per name in kPluralFormNames order; a form the table leaves out is nullopt.
PluralForms TextEntry::forms() const {
  return PluralForms{pluralForm(0), pluralForm(1), pluralForm(2),
                     pluralForm(3), pluralForm(4), pluralForm(5)};
}

// Walks the parsed document and fills a table; every complaint names the file and the key path.
class TextTableReader {
 public:
  TextTableReader(TextTable& table, std::string_view origin) : _table(table), _origin(origin) {}

  // The root is read at depth 0 with an empty path, and each level joins names with '.'. A section
  // path is recorded before its children, so every parent comes before its children in sections().
  void readSection(const nlohmann::ordered_json& object, const std::string& path, int depth) {
    if (depth > TextTable::kMaxDepth) fail(path, "sections nested too deeply");
    for (const auto& [name, value] : object.items()) {
      if (!validName(name)) fail(path, "bad key name \"" + name + "\"");
      const std::string key = path.empty() ? name : path + "." + name;
      if (value.is_string()) {
        add(key, readString(key, value));
      } else if (value.is_array()) {
        add(key, readList(key, value));
      } else if (isPlural(value)) {
        add(key, readPlural(key, value));
      } else if (value.is_object()) {
        _table._sections.push_back(key);
        readSection(value, key, depth + 1);
      } else {
        fail(key, "expected a text, a list, a plural object or a section");
      }
    }
  }

 private:
  static bool validName(std::string_view name) {
    // Names are 1 to 128 ASCII letters, digits or '_'. A '.' is refused because it separates path
    // segments.
    return !name.empty() && name.size() <= 128 && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
  }

  // "few" gives 3; any name not in the list gives -1.
  static int pluralIndex(std::string_view name) {
    const auto& names = TextEntry::kPluralFormNames;
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  }

  static bool isPlural(const nlohmann::ordered_json& value) {
    if (!value.is_object() || value.empty()) return false;
    return std::all_of(value.items().begin(), value.items().end(), [](const auto& item) {
      return pluralIndex(item.key()) >= 0 && item.value().is_string();
    });
  }

  std::string text(const std::string& key, const nlohmann::ordered_json& value) {
    auto result = value.get<std::string>();
    if (result.size() > TextTable::kMaxTextBytes) fail(key, "text too long");
    return result;
  }

  TextEntry readString(const std::string& key, const nlohmann::ordered_json& value) {
    TextEntry entry;
    entry.text = text(key, value);
    // "@:dialogs.open" becomes a link whose text is "dialogs.open". Every dot-separated segment
    // must be a valid name, so "@:", "@:a..b" and "@:a." fail; for "a.", the empty segment after
    // the dot is refused. Whether the target exists is not checked here.
    if (entry.text.starts_with("@:")) {
      entry.kind = TextEntry::Kind::link;
      entry.text.erase(0, 2);
      std::string_view target = entry.text;
      bool valid = !target.empty();
      for (std::size_t start = 0; valid && start <= target.size();) {
        const std::size_t dot = std::min(target.find('.', start), target.size());
        valid = validName(target.substr(start, dot - start));
        start = dot + 1;
      }
      if (!valid) fail(key, "bad link target \"" + entry.text + "\"");
    }
    return entry;
  }

  TextEntry readList(const std::string& key, const nlohmann::ordered_json& value) {
    // The count is checked before any item is read, and each item is still held to kMaxTextBytes.
    if (value.size() > TextTable::kMaxListEntries) fail(key, "list too long");
    TextEntry entry;
    entry.kind = TextEntry::Kind::list;
    for (const auto& item : value) {
      if (!item.is_string()) fail(key, "a list holds texts only");
      entry.list.push_back(text(key, item));
    }
    return entry;
  }

  TextEntry readPlural(const std::string& key, const nlohmann::ordered_json& value) {
    TextEntry entry;
    entry.kind = TextEntry::Kind::plural;
    for (const auto& [form, text] : value.items()) {
      // The cast is safe here because isPlural has already accepted every key of this object.
      const auto index = static_cast<std::uint8_t>(pluralIndex(form));
      // A form named twice keeps its last text, as a JSON object read into a map would.
      std::erase_if(entry.plurals, [&](const TextEntry::PluralText& known) { return known.form == index; });
      entry.plurals.push_back({index, this->text(key, text)});
    }
    // Sorting keeps plurals in ascending form order, whatever order the file gives them in.
    std::sort(entry.plurals.begin(), entry.plurals.end(),
              [](const auto& a, const auto& b) { return a.form < b.form; });
    entry.plurals.shrink_to_fit();
    return entry;
  }

  void add(const std::string& key, TextEntry entry) {
    _table._entries.emplace(key, std::move(entry));
    // _keys records the order of addition, which keys() reports.
    _table._keys.push_back(key);
  }

  [[noreturn]] void fail(const std::string& key, const std::string& what) const {
    throw TextTableError(std::string(_origin) + ": " + (key.empty() ? "" : key + ": ") + what);
  }

  TextTable& _table;
  std::string_view _origin;
};

TextTable TextTable::parse(std::string_view json, std::string_view origin) {
  // The size is checked before the JSON reader sees the text.
  if (json.size() > kMaxFileBytes) throw TextTableError(std::string(origin) + ": file too large");
  nlohmann::ordered_json document;
  try {
    // Sections, plus a plural object and its list, so deeper text is refused before it is built.
    document = readBoundedJson(json, JsonLimits{.maxDepth = kMaxDepth + 3});
  } catch (const JsonReadError& error) {
    // Only tooDeep gets a message of its own; every other reason keeps the reader's text.
    if (error.reason() == JsonReadError::Reason::tooDeep) {
      throw TextTableError(std::string(origin) + ": nesting too deep");
    }
    throw TextTableError(std::string(origin) + ": " + error.what());
  }
  // A root that is an array, string or number is refused here, before the reader runs.
  if (!document.is_object()) throw TextTableError(std::string(origin) + ": the table must be a JSON object");
  TextTable table;
  // With an empty root path, top-level keys get no prefix, and failures at the root leave out the
  // key part.
  TextTableReader(table, origin).readSection(document, "", 0);
  return table;
}

TextTable TextTable::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TextTableError(file.string() + ": cannot be opened");
  std::string content;
  char buffer[16 * 1024];
  // The last, partial read sets failbit but still leaves gcount above zero, so its bytes are
  // appended. Checking the size per chunk stops a huge file after at most kMaxFileBytes plus one
  // buffer.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxFileBytes) throw TextTableError(file.string() + ": file too large");
  }
  return parse(content, file.string());
}

const TextEntry* TextTable::find(std::string_view key) const {
  // The transparent KeyHash and equal_to<> let a string_view key be looked up without building a
  // std::string.
  auto it = _entries.find(key);
  return it == _entries.end() ? nullptr : &it->second;
}

bool TextTable::definesSection(std::string_view path) const {
  return std::find(_sections.begin(), _sections.end(), path) != _sections.end();
}

}  // namespace kestrow
