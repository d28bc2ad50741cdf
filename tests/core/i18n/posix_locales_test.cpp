/*
 * Checks that POSIX locale strings are parsed into language, optional script and region. It also
 * checks that the environment variables, read in gettext's order, lead to the expected app locale.
 * The variable getter is passed in, so each case supplies its own environment without touching the
 * process's real one.
 */
#include "core/i18n/posix_locales.h"

#include <gtest/gtest.h>

#include <map>

#include "core/i18n/app_locale_utils.h"

namespace kestrow {
namespace {

// The codeset after "." and an @euro modifier are dropped, while @latin and @cyrillic become the
// scripts Latn and Cyrl. A hyphen and a lowercase region are accepted, and the numeric region 419
// is kept. C, POSIX, empty strings, whole words, three-letter regions and digits in the language
// give nothing.
TEST(PosixLocales, locale_names_read_as_language_script_and_region) {
  const std::vector<std::pair<std::string_view, std::optional<PlatformLocale>>> cases{
      {"zh_TW.UTF-8", PlatformLocale{"zh", std::nullopt, "TW"}},
      {"de_DE@euro", PlatformLocale{"de", std::nullopt, "DE"}},
      {"sr_RS@latin", PlatformLocale{"sr", "Latn", "RS"}},
      {"sr_RS.UTF-8@cyrillic", PlatformLocale{"sr", "Cyrl", "RS"}},
      {"pt", PlatformLocale{"pt", std::nullopt, std::nullopt}},
      {"fil_PH.UTF-8", PlatformLocale{"fil", std::nullopt, "PH"}},
      {"en-us", PlatformLocale{"en", std::nullopt, "US"}},
      {"es_419", PlatformLocale{"es", std::nullopt, "419"}},
      {"C", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt},
      {"", std::nullopt},
      {"english", std::nullopt},
      {"en_USA", std::nullopt},
      {"e1_US", std::nullopt},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(PosixLocales::parse(value), expected) << value;
}

struct EnvCase {
  std::map<std::string, std::string> env;
  AppLocale expected;
};

// LANGUAGE wins over LC_ALL, which wins over LC_MESSAGES, which wins over LANG. Empty and
// unparsable LANGUAGE entries are skipped, LANGUAGE is ignored when the locale is C, and an empty
// LC_ALL counts as unset.
TEST(PosixLocales, the_device_locale_follows_the_variables_in_gettext_order) {
  const std::vector<EnvCase> cases{
      {{{"LANG", "zh_TW.UTF-8"}}, AppLocale::zhTw},
      {{{"LANG", "zh_HK.UTF-8"}}, AppLocale::zhHk},
      {{{"LANG", "de_AT.UTF-8"}}, AppLocale::de},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, AppLocale::fr},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, AppLocale::ja},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pt_PT:pt:en"}}, AppLocale::ptPt},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ":garbage:sv"}}, AppLocale::sv},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "ru"}}, AppLocale::en},
      {{{"LC_ALL", ""}, {"LANG", "ko_KR.UTF-8"}}, AppLocale::ko},
      {{{"LANG", "he_IL.UTF-8"}}, AppLocale::he},
      {{{"LANG", "iw_IL.UTF-8"}}, AppLocale::he},
      {{{"LANG", "sr_RS.UTF-8"}}, AppLocale::sr},
      {{{"LANG", "sr_RS@latin"}}, AppLocale::sr},
      {{}, AppLocale::en},
  };
  for (const auto& testCase : cases) {
    // Like getenv, the getter returns null for a variable that is not set.
    const auto preferred = PosixLocales::preferred([&](const char* name) -> const char* {
      auto it = testCase.env.find(name);
      return it == testCase.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(AppLocaleUtils::findDeviceLocale(preferred), testCase.expected)
        << (testCase.env.count("LANG") ? testCase.env.at("LANG") : "(no LANG)");
  }
}

// LANGUAGE lists de_DE twice and LANG gives it again, yet only the first occurrence of each locale
// is kept, in order.
TEST(PosixLocales, language_list_keeps_order_and_drops_repeats) {
  const auto preferred = PosixLocales::preferred([](const char* name) -> const char* {
    if (std::string_view(name) == "LANG") return "de_DE.UTF-8";
    if (std::string_view(name) == "LANGUAGE") return "de_DE:en_GB:de_DE";
    return nullptr;
  });
  ASSERT_EQ(preferred.size(), 2u);
  EXPECT_EQ(preferred[0].languageTag(), "de-DE");
  EXPECT_EQ(preferred[1].languageTag(), "en-GB");
}

}  // namespace
}  // namespace kestrow
