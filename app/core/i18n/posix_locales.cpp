/*
 * Turns POSIX locale environment values into PlatformLocale records and orders them the way
 * gettext picks message catalogues. parse removes the modifier and the codeset, splits the
 * language from the territory, and checks the shape of each part. preferred reads LC_ALL,
 * LC_MESSAGES and LANG through an injected lookup, places the LANGUAGE list ahead of that value,
 * and drops duplicates. preferredFromEnvironment binds the lookup to getenv.
 */
#include "core/i18n/posix_locales.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace kestrow {
namespace {

bool allLetters(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Answers true for an empty view as well, so callers check the length first.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Case is mapped byte by byte through the C library; the cast to unsigned char keeps negative
// chars away from tolower and toupper.
std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// glibc names the script of a locale in its modifier ("sr_RS@latin").
std::optional<std::string> scriptOfModifier(std::string_view modifier) {
  // Answers ISO 15924 script codes; any other modifier, such as "euro", gives no script.
  if (modifier == "latin") return "Latn";
  if (modifier == "cyrillic") return "Cyrl";
  if (modifier == "devanagari") return "Deva";
  return std::nullopt;
}

bool isPortable(std::string_view value) {
  // Only the part before the first '.' or '@' counts, so "C.UTF-8" and "POSIX@x" are portable too;
  // with neither character present, npos makes substr keep the whole value.
  const std::string_view base = value.substr(0, value.find_first_of(".@"));
  return base == "C" || base == "POSIX";
}

}  // namespace

std::optional<PlatformLocale> PosixLocales::parse(std::string_view value) {
  // Real values are a handful of characters; anything long is not a locale name.
  if (value.empty() || value.size() > 64 || isPortable(value)) return std::nullopt;

  // The modifier is cut off before the codeset: "sr_RS.UTF-8@latin" gives modifier "latin", then
  // "sr_RS.UTF-8", then "sr_RS".
  std::string_view modifier;
  if (auto at = value.find('@'); at != std::string_view::npos) {
    modifier = value.substr(at + 1);
    value = value.substr(0, at);
  }
  value = value.substr(0, value.find('.'));  // the codeset says nothing about the language

  std::string_view language = value;
  std::string_view territory;
  // Both '_' and '-' separate, so "pt-BR" parses like "pt_BR". Only the first separator splits, so
  // "zh_Hant_TW" leaves the territory "Hant_TW", which the territory check refuses.
  if (auto separator = value.find_first_of("_-"); separator != std::string_view::npos) {
    language = value.substr(0, separator);
    territory = value.substr(separator + 1);
  }
  if (language.size() < 2 || language.size() > 3 || !allLetters(language)) return std::nullopt;

  // "EN_us" gives language "en" and country "US".
  PlatformLocale locale{lower(language), scriptOfModifier(modifier), std::nullopt};
  if (!territory.empty()) {
    // A territory is two letters or three digits, so "es_419" keeps "419" as its country code;
    // upper leaves digits unchanged.
    const bool letters = territory.size() == 2 && allLetters(territory);
    const bool digits = territory.size() == 3 && allDigits(territory);
    if (!letters && !digits) return std::nullopt;
    locale.countryCode = upper(territory);
  }
  return locale;
}

std::vector<PlatformLocale> PosixLocales::preferred(const Lookup& lookup) {
  // An unset variable reads as empty, so unset and set-but-empty behave alike.
  auto variable = [&](const char* name) -> std::string_view {
    const char* value = lookup(name);
    return value ? std::string_view(value) : std::string_view();
  };

  std::string_view messages;
  // The first non-empty variable wins; when all three are empty, messages stays empty and LANGUAGE
  // is not read.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    messages = variable(name);
    if (!messages.empty()) break;
  }

  std::vector<PlatformLocale> result;
  // Unparsable values are skipped silently, and a locale that is already in the result is not
  // added again.
  auto add = [&](std::string_view value) {
    auto locale = parse(value);
    if (locale && std::find(result.begin(), result.end(), *locale) == result.end()) result.push_back(*locale);
  };
  // gettext ignores LANGUAGE when the messages locale is C; so do we, so that C means English.
  if (!messages.empty() && !isPortable(messages)) {
    // "fr:de_DE" adds fr, then de_DE; the empty pieces of "a::b" parse to nothing.
    std::string_view list = variable("LANGUAGE");
    while (!list.empty()) {
      const auto colon = list.find(':');
      add(list.substr(0, colon));
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  // The messages locale comes last. With LANG=de_DE.UTF-8 and LANGUAGE=fr:de_DE, the result is fr,
  // de_DE, because the LANG value is a duplicate.
  add(messages);
  return result;
}

std::vector<PlatformLocale> PosixLocales::preferredFromEnvironment() {
  return preferred([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace kestrow
