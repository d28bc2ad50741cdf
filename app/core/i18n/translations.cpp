/*
 * Answers text lookups for one locale by trying its own table and then the English one, key by
 * key. resolveText follows links through that same two-step lookup, so a link shows this locale's
 * text for its target where one exists. pluralImpl picks a form with the cardinal rule and then
 * fills {count} and the arguments. missing logs each broken key once and returns a view of the key
 * held in _missing. Placeholders are filled by BidiText for right-to-left locales and by
 * TextTemplate otherwise.
 */
#include "core/i18n/translations.h"

#include "core/i18n/bidi_text.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// Links may chain; a cycle in a broken table must not recurse forever.
constexpr int kMaxLinkDepth = 8;

const Logger& translationsLog() {
  return Logger::named("Translations");
}

// Numbers, sizes and names keep their own order inside a right-to-left sentence.
std::string fill(AppLocale locale, std::string_view text, const TextTemplate::Lookup& lookup) {
  return BidiText::isRightToLeft(locale) ? BidiText::fillIsolated(text, lookup)
                                         : TextTemplate::fill(text, lookup);
}

}  // namespace

// Null tables become empty ones so lookups never touch a null pointer. _hasInstalledRule is set
// from the rule passed in, before the built-in rule replaces an empty one.
Translations::Translations(AppLocale locale, std::shared_ptr<const TextTable> own,
                           std::shared_ptr<const TextTable> english, PluralRule cardinal)
    : _locale(locale),
      _own(own ? std::move(own) : std::make_shared<const TextTable>()),
      _english(english ? std::move(english) : std::make_shared<const TextTable>()),
      _cardinal(std::move(cardinal)),
      _hasInstalledRule(static_cast<bool>(_cardinal)) {
  if (!_cardinal) _cardinal = PluralRules::builtInCardinal(languageCode(locale));
}

const TextEntry* Translations::entry(std::string_view key) const {
  if (const TextEntry* own = _own->find(key)) return own;
  return _english->find(key);
}

std::string_view Translations::missing(std::string_view key, std::string_view why) const {
  // Many threads may report at once. The set owns the key text, so the returned view outlives the
  // caller's key. Only the first reason for a key is logged.
  std::lock_guard lock(_missingMutex);
  auto it = _missing.find(key);
  if (it == _missing.end()) {
    it = _missing.emplace(key).first;
    translationsLog().warning("Text \"" + std::string(key) + "\" of " + std::string(languageTag(_locale)) +
                              ": " + std::string(why));
  }
  return *it;
}

std::string_view Translations::resolveText(std::string_view key, int depth) const {
  const TextEntry* found = entry(key);
  if (!found) return missing(key, "no such key");
  switch (found->kind) {
    case TextEntry::Kind::text:
      return found->text;
    case TextEntry::Kind::link:
      // The chain starts at depth 0, so a cycle a→b→a stops after eight links and reports the key
      // reached there.
      if (depth >= kMaxLinkDepth) return missing(key, "links form a cycle");
      return resolveText(found->text, depth + 1);
    case TextEntry::Kind::plural:
      return missing(key, "is a plural text and needs a count");
    case TextEntry::Kind::list:
      return missing(key, "is a list");
  }
  return missing(key, "unknown kind");
}

std::string_view Translations::text(std::string_view key) const {
  return resolveText(key, 0);
}

std::string Translations::text(std::string_view key, std::initializer_list<TextArg> args) const {
  return text(key, std::vector<TextArg>(args));
}

std::string Translations::text(std::string_view key, const std::vector<TextArg>& args) const {
  // When the key is missing, its own path is filled, which has no placeholders unless the key has
  // braces.
  return fill(_locale, text(key), [&](std::string_view name) -> std::optional<std::string_view> {
    for (const auto& arg : args) {
      if (arg.name == name) return std::string_view(arg.value);
    }
    return std::nullopt;
  });
}

std::string Translations::plural(std::string_view key, std::int64_t count,
                                 std::initializer_list<TextArg> args) const {
  return pluralImpl(key, count, std::vector<TextArg>(args));
}

std::string Translations::plural(std::string_view key, std::int64_t count,
                                 const std::vector<TextArg>& args) const {
  return pluralImpl(key, count, args);
}

std::string Translations::pluralImpl(std::string_view key, std::int64_t count,
                                     const std::vector<TextArg>& args) const {
  const TextEntry* found = entry(key);
  if (!found || found->kind != TextEntry::Kind::plural) {
    // A plain text used with a count still gets its placeholders filled.
    std::vector<TextArg> all = args;
    // The caller's arguments come first and the lookup takes the first match, so an explicit
    // "count" argument wins over the one added here.
    all.emplace_back("count", count);
    return text(key, all);
  }
  // The rule gets every form the entry gives and returns the text it picks for count.
  const std::string chosen = _cardinal(count, found->forms());
  const std::string countText = std::to_string(count);
  return fill(_locale, chosen, [&](std::string_view name) -> std::optional<std::string_view> {
    for (const auto& arg : args) {
      if (arg.name == name) return std::string_view(arg.value);
    }
    if (name == "count") return std::string_view(countText);
    return std::nullopt;
  });
}

std::vector<std::string> Translations::list(std::string_view key) const {
  const TextEntry* found = entry(key);
  if (!found || found->kind != TextEntry::Kind::list) {
    // The problem is logged once per key, and the caller gets an empty list.
    missing(key, found ? "is not a list" : "no such key");
    return {};
  }
  return found->list;
}

bool Translations::contains(std::string_view key) const {
  return entry(key) != nullptr;
}

bool Translations::translates(std::string_view key) const {
  return _own->find(key) != nullptr;
}

bool Translations::readsInEnglish(std::string_view key) const {
  // A table shared as both own and English never counts as English.
  if (_own == _english) return false;
  // Links are followed for at most kMaxLinkDepth+1 steps. The answer is true when the first
  // non-link entry reached is absent from the own table. A key found nowhere, or a chain too long,
  // answers false.
  for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
    const TextEntry* own = _own->find(key);
    const TextEntry* found = own ? own : _english->find(key);
    if (!found) return false;
    if (found->kind != TextEntry::Kind::link) return own == nullptr;
    key = found->text;
  }
  return false;
}

std::optional<TextEntry::Kind> Translations::kind(std::string_view key) const {
  const TextEntry* found = entry(key);
  if (!found) return std::nullopt;
  return found->kind;
}

std::vector<std::pair<std::string, std::string>> Translations::sectionTexts(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> result;
  const std::string prefix = std::string(section) + ".";
  // Walks English keys, so order and membership follow English; keys only the locale defines are
  // left out.
  for (const std::string& key : _english->keys()) {
    if (!key.starts_with(prefix)) continue;
    const std::string_view name = std::string_view(key).substr(prefix.size());
    // Only direct children count: "web.title" is kept, "web.form.title" is not.
    if (name.find('.') != std::string_view::npos) continue;
    const auto entryKind = kind(key);
    if (entryKind != TextEntry::Kind::text && entryKind != TextEntry::Kind::link) continue;
    // Links are resolved here. A link that ends at a plural or list logs it and yields the key's
    // path.
    result.emplace_back(name, text(key));
  }
  return result;
}

}  // namespace kestrow
