#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The closed list of interface locales. The order is part of the behaviour: the language page lists
// them in it and every search in AppLocaleUtils takes the first hit in it.
enum class AppLocale {
  en,
  ar,
  bn,
  ca,
  cs,
  da,
  de,
  el,
  enAu,
  enCa,
  enGb,
  enIn,
  enUs,
  esEs,
  eu,
  fa,
  fi,
  filPh,
  fr,
  gu,
  he,
  hi,
  hu,
  id,
  it,
  ja,
  km,
  ko,
  ne,
  nl,
  pl,
  ptBr,
  ptPt,
  ro,
  ru,
  sr,
  srCyrl,
  sv,
  th,
  tr,
  uk,
  ur,
  vi,
  zhCn,
  zhHk,
  zhTw,
};

inline constexpr std::size_t kAppLocaleCount = 46;
inline constexpr AppLocale kBaseLocale = AppLocale::en;

// All locales in their fixed order.
const std::array<AppLocale, kAppLocaleCount>& allAppLocales();

// Lower-case language subtag ("en", "fil").
std::string_view languageCode(AppLocale locale);
// Four-letter script subtag ("Cyrl"), if the locale has one.
std::optional<std::string_view> scriptCode(AppLocale locale);
// Upper-case region subtag ("AU"), if the locale has one.
std::optional<std::string_view> countryCode(AppLocale locale);
// The subtags that are present joined by "-" ("en", "en-AU", "sr-Cyrl"); the stored form of a choice.
std::string_view languageTag(AppLocale locale);
// The value's own name ("enAu").
std::string_view valueName(AppLocale locale);
// "AppLocale." followed by the value's name.
std::string toString(AppLocale locale);
// The locale whose language tag is exactly `tag`, if any (no matching, no case folding).
std::optional<AppLocale> appLocaleForExactTag(std::string_view tag);

}  // namespace kestrow
