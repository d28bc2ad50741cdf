#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The forms a plural text may give; a rule picks one of them for a count.
struct PluralForms {
  std::optional<std::string_view> zero;
  std::optional<std::string_view> one;
  std::optional<std::string_view> two;
  std::optional<std::string_view> few;
  std::optional<std::string_view> many;
  std::optional<std::string_view> other;
};

// Chooses the text for a count among the given forms.
using PluralRule = std::function<std::string(std::int64_t count, const PluralForms& forms)>;

// The rules the application installs for its tables. Written out here rather than taken from CLDR
// (ICU or Qt): every language deliberately uses the same three-way choice, and two, few and many
// are never chosen, because the tables only give one and other.
class PluralRules {
 public:
  // 0 picks zero, 1 picks one, anything else other; a missing form falls back to other, and a
  // missing other to the count in decimal digits.
  static std::string appCardinal(std::int64_t count, const PluralForms& forms);
  // Always other, or the count in decimal digits.
  static std::string appOrdinal(std::int64_t count, const PluralForms& forms);
  // The runtime's own cardinal rule for a language, used by a table that has no installed rule.
  // English and German have one, which makes the same choices as appCardinal; any other language
  // gets that same rule, with a note in the log.
  static PluralRule builtInCardinal(std::string_view languageCode);
};

}  // namespace kestrow
