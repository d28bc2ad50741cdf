#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/i18n/app_locale.h"
#include "core/i18n/plural_rule.h"
#include "core/i18n/text_table.h"
#include "core/i18n/text_template.h"

namespace kestrow {

// The root text table of one locale: its own texts over the English ones. Every read goes to the
// locale's own table first and falls back to English per key, so a key that a locale leaves out
// shows its English text. Links and plural rules always work on this locale's table: a link to
// general.open shows this locale's general.open, a plural uses this locale's cardinal rule.
// Immutable and safe to read from any thread.
class Translations {
 public:
  // `own` may be empty (a locale without texts of its own reads English throughout). For the base
  // locale pass the English table as both. Without a cardinal rule the runtime's built-in rule for
  // the locale's language is used.
  Translations(AppLocale locale, std::shared_ptr<const TextTable> own,
               std::shared_ptr<const TextTable> english, PluralRule cardinal = {});
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  AppLocale locale() const { return _locale; }
  bool hasInstalledCardinalRule() const { return _hasInstalledRule; }

  // A fixed or linked text. A key that exists nowhere (a programming error) answers its own path and
  // is logged once, so a screen shows something recognisable instead of crashing or going blank.
  std::string_view text(std::string_view key) const;
  // A text with its {named} placeholders filled; numbers as plain decimal digits.
  std::string text(std::string_view key, std::initializer_list<TextArg> args) const;
  std::string text(std::string_view key, const std::vector<TextArg>& args) const;
  // A plural text: the cardinal rule picks the form for `count`, then {count} and `args` fill it.
  std::string plural(std::string_view key, std::int64_t count,
                     std::initializer_list<TextArg> args = {}) const;
  std::string plural(std::string_view key, std::int64_t count, const std::vector<TextArg>& args) const;
  // A word list; each call returns a fresh copy that the caller owns.
  std::vector<std::string> list(std::string_view key) const;

  // True when the key exists in this locale or in English.
  bool contains(std::string_view key) const;
  // True when this locale's own table carries the key (no English fallback).
  bool translates(std::string_view key) const;
  // True when the text shown for the key is an English one this locale lacks: the key or, through
  // its links, the text it shows is missing from the locale's own table.
  bool readsInEnglish(std::string_view key) const;
  // The kind of entry the key names, if it exists.
  std::optional<TextEntry::Kind> kind(std::string_view key) const;

  // The texts of one flat section (such as "web") in the English key order, links resolved.
  std::vector<std::pair<std::string, std::string>> sectionTexts(std::string_view section) const;

  // The root texts.
  std::string_view appName() const { return text("appName"); }
  std::string_view localeName() const { return text("locale"); }
  std::string_view imageLanguage() const { return text("imageLanguage"); }

 private:
  const TextEntry* entry(std::string_view key) const;
  std::string_view resolveText(std::string_view key, int depth) const;
  std::string pluralImpl(std::string_view key, std::int64_t count, const std::vector<TextArg>& args) const;
  std::string_view missing(std::string_view key, std::string_view why) const;

  AppLocale _locale;
  std::shared_ptr<const TextTable> _own;
  std::shared_ptr<const TextTable> _english;
  PluralRule _cardinal;
  bool _hasInstalledRule;

  // Keys reported missing; node-based so that views into it stay valid.
  mutable std::mutex _missingMutex;
  mutable std::set<std::string, std::less<>> _missing;
};

}  // namespace kestrow
