/*
 * Checks the AppLocale list and the AppLocaleUtils parser: the fixed list of 46 locales and their
 * tags, the subtag and name helpers, round-tripping every tag, best-match parsing of arbitrary
 * tags with English as the fallback, deprecated device language codes, and the supported-locale
 * list. Order and count are fixed by several tests at once, so adding or reordering a locale
 * changes all of them.
 */
#include "core/i18n/app_locale.h"

#include <gtest/gtest.h>

#include "core/i18n/app_locale_utils.h"

namespace kestrow {
namespace {

TEST(AppLocale, the_language_page_lists_46_locales_in_their_fixed_order_with_their_tags) {
  // Plain en comes first and the rest follow sorted by tag.
  const std::vector<std::string_view> expected{
      "en",      "ar",    "bn", "ca", "cs", "da",     "de", "el",    "en-AU", "en-CA", "en-GB", "en-IN",
      "en-US",   "es-ES", "eu", "fa", "fi", "fil-PH", "fr", "gu",    "he",    "hi",    "hu",    "id",
      "it",      "ja",    "km", "ko", "ne", "nl",     "pl", "pt-BR", "pt-PT", "ro",    "ru",    "sr",
      "sr-Cyrl", "sv",    "th", "tr", "uk", "ur",     "vi", "zh-CN", "zh-HK", "zh-TW"};
  const auto& all = allAppLocales();
  ASSERT_EQ(all.size(), expected.size());
  // The streamed index names the position that differs.
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(languageTag(all[i]), expected[i]) << i;
  EXPECT_EQ(all.front(), AppLocale::en);
}

TEST(AppLocale, subtags_and_names_of_the_locales_with_script_or_region) {
  EXPECT_EQ(languageCode(AppLocale::filPh), "fil");
  EXPECT_EQ(countryCode(AppLocale::filPh), "PH");
  EXPECT_EQ(scriptCode(AppLocale::srCyrl), "Cyrl");
  EXPECT_EQ(countryCode(AppLocale::srCyrl), std::nullopt);
  EXPECT_EQ(scriptCode(AppLocale::zhTw), std::nullopt);
  EXPECT_EQ(countryCode(AppLocale::en), std::nullopt);
  EXPECT_EQ(toString(AppLocale::enAu), "AppLocale.enAu");
  EXPECT_EQ(valueName(AppLocale::srCyrl), "srCyrl");
  // Only a whole-tag match counts: de-AT finds nothing even though de exists, unlike parse below.
  EXPECT_EQ(appLocaleForExactTag("de-AT"), std::nullopt);
  EXPECT_EQ(appLocaleForExactTag("pt-PT"), AppLocale::ptPt);
}

TEST(AppLocaleUtils, every_stored_tag_reads_back_as_its_own_locale) {
  for (AppLocale locale : allAppLocales()) {
    EXPECT_EQ(AppLocaleUtils::parse(languageTag(locale)), locale) << languageTag(locale);
  }
}

TEST(AppLocaleUtils, tags_pick_the_best_locale_and_junk_reads_english) {
  // An unknown region falls back to the language's own locale (en-NZ gives en, de-AT gives de). A
  // language without a plain locale takes a regional one (pt gives ptBr, es-MX gives esEs).
  // Underscores and upper case are accepted, and unknown or empty tags read as English. gl-ES
  // reads as esEs and yue-HK as zhHk. zh-Hant with no known region reads as zhCn, and sr-Cyrl-RS
  // falls to plain sr, so a region after the script loses the script.
  const std::vector<std::pair<std::string_view, AppLocale>> cases{
      {"en", AppLocale::en},
      {"en-GB", AppLocale::enGb},
      {"en_US", AppLocale::enUs},
      {"en-NZ", AppLocale::en},
      {"de-AT", AppLocale::de},
      {"es-MX", AppLocale::esEs},
      {"pt", AppLocale::ptBr},
      {"pt-AO", AppLocale::ptBr},
      {"pt-PT", AppLocale::ptPt},
      {"sr-Cyrl", AppLocale::srCyrl},
      {"sr-Cyrl-RS", AppLocale::sr},
      {"sr-Latn", AppLocale::sr},
      {"zh-Hant-TW", AppLocale::zhTw},
      {"zh-Hant-HK", AppLocale::zhHk},
      {"zh-Hant", AppLocale::zhCn},
      {"zh-Hant-MO", AppLocale::zhCn},
      {"fil-PH", AppLocale::filPh},
      {"fil", AppLocale::filPh},
      {"gl-ES", AppLocale::esEs},
      {"yue-HK", AppLocale::zhHk},
      {"nb-NO", AppLocale::en},
      {"EN", AppLocale::en},
      {"en-US-u-ca-gregory", AppLocale::en},
      {"", AppLocale::en},
      {"es-419", AppLocale::esEs},
      {"xx-419", AppLocale::en},
      {"zh_CN", AppLocale::zhCn},
  };
  for (const auto& [tag, expected] : cases) EXPECT_EQ(AppLocaleUtils::parse(tag), expected) << tag;
}

TEST(AppLocaleUtils, a_device_with_a_deprecated_language_code_gets_the_current_one) {
  // The old codes iw, in and mo map to he, id and ro. A script and region together pick zhTw.
  const std::vector<std::pair<PlatformLocale, AppLocale>> cases{
      {{"iw", std::nullopt, "IL"}, AppLocale::he},         {{"in", std::nullopt, "ID"}, AppLocale::id},
      {{"mo", std::nullopt, std::nullopt}, AppLocale::ro}, {{"zh", "Hant", "TW"}, AppLocale::zhTw},
      {{"en", std::nullopt, "GB"}, AppLocale::enGb},
  };
  for (const auto& [device, expected] : cases) {
    EXPECT_EQ(AppLocaleUtils::findDeviceLocale({device}), expected) << device.languageTag();
  }
  // An empty device list gives English.
  EXPECT_EQ(AppLocaleUtils::findDeviceLocale({}), AppLocale::en);
}

TEST(AppLocaleUtils, supported_locales_carry_the_subtags_in_order) {
  const auto supported = AppLocaleUtils::supportedLocales();
  ASSERT_EQ(supported.size(), 46u);
  // Index 36 matches sr-Cyrl's place in the fixed order, and 45 is the last entry, zh-TW.
  EXPECT_EQ(supported[36].languageTag(), "sr-Cyrl");
  EXPECT_EQ(supported[36].scriptCode, "Cyrl");
  EXPECT_EQ(supported[45].languageTag(), "zh-TW");
}

}  // namespace
}  // namespace kestrow
