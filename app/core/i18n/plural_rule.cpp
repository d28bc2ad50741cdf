/*
 * Implements the one cardinal choice used for every language and its ordinal counterpart.
 * builtInCardinal returns appCardinal whatever the language.
 */
#include "core/i18n/plural_rule.h"

#include "core/runtime/logger.h"

namespace kestrow {

std::string PluralRules::appCardinal(std::int64_t count, const PluralForms& forms) {
  std::optional<std::string_view> chosen;
  // Any count other than 0 and 1, negatives included, goes to other. For a count of 2 with only
  // one and other given, other is chosen; with no other form, the result is "2".
  if (count == 0) chosen = forms.zero;
  if (count == 1) chosen = forms.one;
  if (!chosen) chosen = forms.other;
  return chosen ? std::string(*chosen) : std::to_string(count);
}

std::string PluralRules::appOrdinal(std::int64_t count, const PluralForms& forms) {
  return forms.other ? std::string(*forms.other) : std::to_string(count);
}

PluralRule PluralRules::builtInCardinal(std::string_view languageCode) {
  if (languageCode != "en" && languageCode != "de") {
    Logger::named("PluralRules")
        .fine("No built-in plural rule for \"" + std::string(languageCode) + "\", using the default rule");
  }
  return &PluralRules::appCardinal;
}

}  // namespace kestrow
