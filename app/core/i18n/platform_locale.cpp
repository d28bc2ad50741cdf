#include "core/i18n/platform_locale.h"

#include <array>
#include <string_view>
#include <utility>

namespace kestrow {
namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

// Deprecated subtags with a preferred value in the IANA Language Subtag Registry. Only the ones a
// platform can still hand us matter; the list is short on purpose.
constexpr std::array<Replacement, 5> kLanguages{{
    {"in", "id"},
    {"iw", "he"},
    {"ji", "yi"},
    {"jw", "jv"},
    {"mo", "ro"},
}};
constexpr std::array<Replacement, 6> kRegions{{
    {"BU", "MM"},
    {"DD", "DE"},
    {"FX", "FR"},
    {"TP", "TL"},
    {"YD", "YE"},
    {"ZR", "CD"},
}};

template <std::size_t N>
std::string replaced(const std::string& value, const std::array<Replacement, N>& table) {
  for (const auto& [from, to] : table) {
    if (value == from) return std::string(to);
  }
  return value;
}

}  // namespace

std::string PlatformLocale::languageTag() const {
  std::string tag = languageCode;
  if (scriptCode) tag += "-" + *scriptCode;
  if (countryCode) tag += "-" + *countryCode;
  return tag;
}

PlatformLocale PlatformLocale::canonicalized() const {
  PlatformLocale result = *this;
  result.languageCode = replaced(languageCode, kLanguages);
  if (countryCode) result.countryCode = replaced(*countryCode, kRegions);
  return result;
}

}  // namespace kestrow
