/*
 * Maps each AppLocale to its enumerator name, its language tag and its language, script and region
 * parts, all from one constant table indexed by the enumerator's value. A compile-time check keeps
 * the table's order equal to the enumerators' values, so each lookup is a direct index. The
 * accessors turn empty script or region fields into none. The reverse lookup finds a locale only
 * by its exact tag.
 */
#include "core/i18n/app_locale.h"

namespace kestrow {
namespace {

// One row per locale. The name is the enumerator's spelling, and the tag joins the language with
// the script or region by a hyphen.
struct LocaleInfo {
  AppLocale value;
  std::string_view name;
  std::string_view tag;
  std::string_view language;
  std::string_view script;  // empty: none
  std::string_view region;  // empty: none
};

// Rows must appear in enumerator order. A new enumerator needs a row at its value's index, or the
// check below fails the build, because leftover rows are value-initialized and mismatch their
// index.
constexpr std::array<LocaleInfo, kAppLocaleCount> kLocales{{
    {AppLocale::en, "en", "en", "en", "", ""},
    {AppLocale::ar, "ar", "ar", "ar", "", ""},
    {AppLocale::bn, "bn", "bn", "bn", "", ""},
    {AppLocale::ca, "ca", "ca", "ca", "", ""},
    {AppLocale::cs, "cs", "cs", "cs", "", ""},
    {AppLocale::da, "da", "da", "da", "", ""},
    {AppLocale::de, "de", "de", "de", "", ""},
    {AppLocale::el, "el", "el", "el", "", ""},
    {AppLocale::enAu, "enAu", "en-AU", "en", "", "AU"},
    {AppLocale::enCa, "enCa", "en-CA", "en", "", "CA"},
    {AppLocale::enGb, "enGb", "en-GB", "en", "", "GB"},
    {AppLocale::enIn, "enIn", "en-IN", "en", "", "IN"},
    {AppLocale::enUs, "enUs", "en-US", "en", "", "US"},
    {AppLocale::esEs, "esEs", "es-ES", "es", "", "ES"},
    {AppLocale::eu, "eu", "eu", "eu", "", ""},
    {AppLocale::fa, "fa", "fa", "fa", "", ""},
    {AppLocale::fi, "fi", "fi", "fi", "", ""},
    {AppLocale::filPh, "filPh", "fil-PH", "fil", "", "PH"},
    {AppLocale::fr, "fr", "fr", "fr", "", ""},
    {AppLocale::gu, "gu", "gu", "gu", "", ""},
    {AppLocale::he, "he", "he", "he", "", ""},
    {AppLocale::hi, "hi", "hi", "hi", "", ""},
    {AppLocale::hu, "hu", "hu", "hu", "", ""},
    {AppLocale::id, "id", "id", "id", "", ""},
    {AppLocale::it, "it", "it", "it", "", ""},
    {AppLocale::ja, "ja", "ja", "ja", "", ""},
    {AppLocale::km, "km", "km", "km", "", ""},
    {AppLocale::ko, "ko", "ko", "ko", "", ""},
    {AppLocale::ne, "ne", "ne", "ne", "", ""},
    {AppLocale::nl, "nl", "nl", "nl", "", ""},
    {AppLocale::pl, "pl", "pl", "pl", "", ""},
    {AppLocale::ptBr, "ptBr", "pt-BR", "pt", "", "BR"},
    {AppLocale::ptPt, "ptPt", "pt-PT", "pt", "", "PT"},
    {AppLocale::ro, "ro", "ro", "ro", "", ""},
    {AppLocale::ru, "ru", "ru", "ru", "", ""},
    {AppLocale::sr, "sr", "sr", "sr", "", ""},
    {AppLocale::srCyrl, "srCyrl", "sr-Cyrl", "sr", "Cyrl", ""},
    {AppLocale::sv, "sv", "sv", "sv", "", ""},
    {AppLocale::th, "th", "th", "th", "", ""},
    {AppLocale::tr, "tr", "tr", "tr", "", ""},
    {AppLocale::uk, "uk", "uk", "uk", "", ""},
    {AppLocale::ur, "ur", "ur", "ur", "", ""},
    {AppLocale::vi, "vi", "vi", "vi", "", ""},
    {AppLocale::zhCn, "zhCn", "zh-CN", "zh", "", "CN"},
    {AppLocale::zhHk, "zhHk", "zh-HK", "zh", "", "HK"},
    {AppLocale::zhTw, "zhTw", "zh-TW", "zh", "", "TW"},
}};

// The table is indexed by the enumerator's value; this keeps the two in step at compile time.
constexpr bool tableMatchesEnum() {
  // Each row's enumerator value must equal its position, e.g. enAu sits at index 8.
  for (std::size_t i = 0; i < kLocales.size(); ++i) {
    if (static_cast<std::size_t>(kLocales[i].value) != i) return false;
  }
  return true;
}
static_assert(tableMatchesEnum());

const LocaleInfo& info(AppLocale locale) {
  // at() throws std::out_of_range for a value cast from outside the enum instead of reading past
  // the table.
  return kLocales.at(static_cast<std::size_t>(locale));
}

std::optional<std::string_view> presentOrNone(std::string_view part) {
  // Empty means the locale has no such part; e.g. en-AU has no script, so scriptCode gives none.
  if (part.empty()) return std::nullopt;
  return part;
}

}  // namespace

const std::array<AppLocale, kAppLocaleCount>& allAppLocales() {
  // Built once on the first call, in table order, which is enumerator order.
  static const auto all = [] {
    std::array<AppLocale, kAppLocaleCount> locales{};
    for (std::size_t i = 0; i < kLocales.size(); ++i) locales[i] = kLocales[i].value;
    return locales;
  }();
  return all;
}

std::string_view languageCode(AppLocale locale) {
  return info(locale).language;
}
std::optional<std::string_view> scriptCode(AppLocale locale) {
  return presentOrNone(info(locale).script);
}
std::optional<std::string_view> countryCode(AppLocale locale) {
  return presentOrNone(info(locale).region);
}
std::string_view languageTag(AppLocale locale) {
  return info(locale).tag;
}
std::string_view valueName(AppLocale locale) {
  return info(locale).name;
}
std::string toString(AppLocale locale) {
  // E.g. enGb gives "AppLocale.enGb".
  return "AppLocale." + std::string(info(locale).name);
}

std::optional<AppLocale> appLocaleForExactTag(std::string_view tag) {
  // The match is exact and case-sensitive: "en-GB" finds enGb, but "en-gb" and "en_GB" find
  // nothing, and there is no fallback to the language alone.
  for (const auto& entry : kLocales) {
    if (entry.tag == tag) return entry.value;
  }
  return std::nullopt;
}

}  // namespace kestrow
