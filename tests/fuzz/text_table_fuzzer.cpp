// Text tables and their templates: a table file is read from disk at start-up (a damaged or edited
// file must fail cleanly), and templates are filled with values that may hold braces.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/text_table.h"
#include "core/i18n/text_template.h"
#include "core/i18n/translations.h"
#include "core/runtime/logger.h"
#include "fuzz_check.h"

using namespace kestrow;

namespace {

std::size_t count(std::string_view text, char c) {
  std::size_t n = 0;
  for (const char x : text) n += x == c;
  return n;
}

void checkTemplate(std::string_view text) {
  const std::vector<std::string> names = TextTemplate::placeholders(text);
  // Nothing answered: the text stays as it is; each placeholder answered by itself: the same.
  FUZZ_CHECK(TextTemplate::fill(text, [](std::string_view) { return std::optional<std::string_view>(); }) ==
             text);
  std::string braced;
  FUZZ_CHECK(TextTemplate::fill(text, [&](std::string_view name) {
               braced = "{" + std::string(name) + "}";
               return std::optional<std::string_view>(braced);
             }) == text);
  // Every placeholder is filled exactly once, and inserted values are never scanned again.
  if (text.find('\x01') == std::string_view::npos) {
    const std::string filled =
        TextTemplate::fill(text, [](std::string_view) { return std::optional<std::string_view>("\x01{x}"); });
    FUZZ_CHECK(count(filled, '\x01') == names.size());
  }
  for (const auto& name : names) FUZZ_CHECK(!name.empty() && name.find_first_of("{}") == std::string::npos);
}

void checkTable(const std::shared_ptr<const TextTable>& table) {
  for (const auto& key : table->keys()) FUZZ_CHECK(table->find(key) != nullptr);
  for (const auto& section : table->sections()) FUZZ_CHECK(table->definesSection(section));

  // Links may loop and kinds may not be what a caller expects: every read answers something.
  for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
    const Translations translations(locale, table, table);
    for (const auto& key : table->keys()) {
      const TextEntry* entry = table->find(key);
      if (entry->kind == TextEntry::Kind::text) FUZZ_CHECK(translations.text(key) == entry->text);
      checkTemplate(translations.text(key));
      (void)translations.text(key, {{"count", 2}, {"name", "{name}"}});
      for (const std::int64_t n : {0, 1, 2, 3, 11, 100, -1}) (void)translations.plural(key, n);
      (void)translations.list(key);
      for (const auto& form : entry->plurals) checkTemplate(form.text);
    }
    for (const auto& section : table->sections()) (void)translations.sectionTexts(section);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Missing keys are logged; nobody listens here.
  LogRoot::setThreshold(LogLevel::severe);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkTemplate(text);
  std::shared_ptr<const TextTable> table;
  try {
    table = std::make_shared<const TextTable>(TextTable::parse(text, "fuzz.json"));
  } catch (const TextTableError&) {
    return 0;
  }
  checkTable(table);
  return 0;
}
