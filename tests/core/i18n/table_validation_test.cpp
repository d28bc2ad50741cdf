// Checks every shipped table against the English one, so that a translation can never break a screen:
// a key that English lacks, a lost placeholder or a short word list fails here, not in front of a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/i18n/locale_settings.h"
#include "core/i18n/text_template.h"
#include "support/shipped_tables.h"

namespace kestrow {
namespace {

// The top-level sections of the English table in file order. The key-count test checks this order,
// and the 1-based positions feed range() in the section-ownership test.
const std::vector<std::string> kSections{"general",
                                         "receiveTab",
                                         "sendTab",
                                         "settingsTab",
                                         "receiveHistoryPage",
                                         "apkPickerPage",
                                         "selectedFilesPage",
                                         "receivePage",
                                         "sendPage",
                                         "progressPage",
                                         "webSharePage",
                                         "aboutPage",
                                         "aliasGenerator",
                                         "dialogs",
                                         "tray",
                                         "web",
                                         "assetPicker",
                                         "added",
                                         "privacy",
                                         "permission",
                                         "login",
                                         "connection",
                                         "supplement",
                                         "account",
                                         "setting_more",
                                         "report_dialog",
                                         "share",
                                         "home_tab_page",
                                         "receive_select_method_page",
                                         "receive_password_code_page",
                                         "receive_scan_code_page",
                                         "send_password_code_page",
                                         "send_qr_code_page",
                                         "find_device_help",
                                         "pairing_confirm"};

std::string topSection(const std::string& path) {
  // A key with no dot has npos as its find result, so the whole string comes back.
  return path.substr(0, path.find('.'));
}

const TextTable& english() {
  return *i18ntest::shippedTables().at(AppLocale::en);
}

// The 37 locales whose tables come from the translators (all but English and Chinese).
std::vector<AppLocale> furtherLocales() {
  std::vector<AppLocale> result;
  for (AppLocale locale : allAppLocales()) {
    // Comparing only the language code drops every English and Chinese variant, including enGb,
    // zhTw and zhHk.
    if (languageCode(locale) != "en" && languageCode(locale) != "zh") result.push_back(locale);
  }
  return result;
}

// The alias word lists: adjectives and flowers per locale; every table not named has 38 of each.
std::pair<std::size_t, std::size_t> wordListLengths(AppLocale locale) {
  // The pairs are adjectives first, then flowers. For example, Hebrew has 29 adjectives and 35
  // flowers.
  static const std::map<AppLocale, std::pair<std::size_t, std::size_t>> lengths{
      {AppLocale::ar, {37, 38}},   {AppLocale::bn, {32, 34}},    {AppLocale::ca, {38, 35}},
      {AppLocale::cs, {37, 34}},   {AppLocale::da, {38, 36}},    {AppLocale::de, {37, 38}},
      {AppLocale::esEs, {38, 33}}, {AppLocale::eu, {38, 38}},    {AppLocale::fa, {35, 32}},
      {AppLocale::fi, {38, 34}},   {AppLocale::filPh, {34, 38}}, {AppLocale::fr, {38, 37}},
      {AppLocale::gu, {33, 34}},   {AppLocale::he, {29, 35}},    {AppLocale::hi, {28, 32}},
      {AppLocale::hu, {38, 32}},   {AppLocale::id, {38, 36}},    {AppLocale::it, {37, 35}},
      {AppLocale::ja, {38, 38}},   {AppLocale::km, {31, 37}},    {AppLocale::ko, {38, 38}},
      {AppLocale::ne, {34, 35}},   {AppLocale::nl, {38, 38}},    {AppLocale::pl, {29, 35}},
      {AppLocale::ptBr, {37, 37}}, {AppLocale::ptPt, {37, 37}},  {AppLocale::ro, {38, 35}},
      {AppLocale::ru, {38, 34}},   {AppLocale::sr, {28, 35}},    {AppLocale::srCyrl, {28, 35}},
      {AppLocale::sv, {31, 36}},   {AppLocale::th, {38, 36}},    {AppLocale::tr, {29, 36}},
      {AppLocale::uk, {38, 35}},   {AppLocale::ur, {36, 37}},    {AppLocale::vi, {38, 38}},
  };
  auto it = lengths.find(locale);
  // A locale that is not listed gets the 38 and 38 that English has.
  return it == lengths.end() ? std::pair<std::size_t, std::size_t>{38, 38} : it->second;
}

std::set<std::string> placeholderSet(std::string_view text) {
  // The set drops order and repeats, so a placeholder used twice counts once.
  auto names = TextTemplate::placeholders(text);
  return {names.begin(), names.end()};
}

// Every placeholder a text uses, over all its plural forms.
std::set<std::string> placeholdersOf(const TextEntry& entry) {
  // Only text and plural entries reach this function; any non-text entry is read through its
  // plural forms.
  if (entry.kind == TextEntry::Kind::text) return placeholderSet(entry.text);
  std::set<std::string> all;
  // merge moves nodes out of the temporary set, and names already present are left in the
  // temporary.
  for (const auto& form : entry.plurals) all.merge(placeholderSet(form.text));
  return all;
}

// Every locale needs a file named after its language tag, and the file must load without throwing.
TEST(TableValidation, every_locale_has_a_readable_table_file) {
  for (AppLocale locale : allAppLocales()) {
    const auto file = i18ntest::tablesDirectory() / (std::string(languageTag(locale)) + ".json");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_NO_THROW(TextTable::load(file)) << file;
  }
}

TEST(TableValidation, locale_tables_only_hold_english_keys_of_the_same_kind_and_shape) {
  const TextTable& en = english();
  for (const auto& [locale, table] : i18ntest::shippedTables()) {
    const std::string tag(languageTag(locale));
    for (const std::string& key : table->keys()) {
      const TextEntry* base = en.find(key);
      // A key that English lacks stops this table's checks at once, since base is used below.
      ASSERT_NE(base, nullptr) << tag << ": " << key << " is not an English key";
      const TextEntry& own = *table->find(key);
      if (base->kind == TextEntry::Kind::link) {
        // A locale may keep the link or give its own text, which then takes no arguments either.
        EXPECT_TRUE(own.kind == TextEntry::Kind::link || own.kind == TextEntry::Kind::text)
            << tag << ": " << key;
      } else {
        EXPECT_EQ(own.kind, base->kind) << tag << ": " << key;
      }
      if (own.kind == TextEntry::Kind::text || own.kind == TextEntry::Kind::plural) {
        // The set of placeholder names must match English exactly, so a dropped or misspelt
        // placeholder fails here.
        EXPECT_EQ(placeholdersOf(own), placeholdersOf(*base)) << tag << ": " << key;
      }
      if (own.kind == TextEntry::Kind::plural) {
        // A plural entry must give a form for the count 5, or counts that fall into that form
        // would have no text.
        EXPECT_TRUE(own.pluralForm(5).has_value()) << tag << ": " << key << " has no other form";
      }
      if (own.kind == TextEntry::Kind::list) {
        const auto [adjectives, flowers] = wordListLengths(locale);
        // Any list key other than the adjectives, such as aliasGenerator.fruits, is checked
        // against the flower count.
        EXPECT_EQ(own.list.size(), key == "aliasGenerator.adjectives" ? adjectives : flowers)
            << tag << ": " << key;
      }
      if (own.kind == TextEntry::Kind::link) {
        // A link's text is the key path it points to, which must exist in English.
        EXPECT_NE(en.find(own.text), nullptr) << tag << ": " << key << " links to nothing";
      }
    }
  }
}

// Root keys without a dot are skipped. The sections must appear in exactly kSections' order, each
// with the listed number of keys, for 35 sections in all.
TEST(TableValidation, english_has_every_section_with_its_key_counts) {
  const std::map<std::string, int> counts{
      {"general", 33},
      {"receiveTab", 4},
      {"sendTab", 14},
      {"settingsTab", 17},
      {"receiveHistoryPage", 3},
      {"apkPickerPage", 4},
      {"selectedFilesPage", 3},
      {"receivePage", 5},
      {"sendPage", 4},
      {"progressPage", 10},
      {"webSharePage", 6},
      {"aboutPage", 1},
      {"aliasGenerator", 3},
      {"dialogs", 34},
      {"tray", 2},
      {"web", 23},
      {"assetPicker", 23},
      {"added", 2},
      {"privacy", 12},
      {"permission", 1},
      {"login", 11},
      {"connection", 8},
      {"supplement", 43},
      {"account", 5},
      {"setting_more", 1},
      {"report_dialog", 6},
      {"share", 2},
      {"home_tab_page", 2},
      {"receive_select_method_page", 11},
      {"receive_password_code_page", 11},
      {"receive_scan_code_page", 11},
      {"send_password_code_page", 10},
      {"send_qr_code_page", 10},
      {"find_device_help", 9},
      {"pairing_confirm", 8},
  };
  std::map<std::string, int> actual;
  std::vector<std::string> order;
  for (const std::string& key : english().keys()) {
    if (key.find('.') == std::string::npos) continue;  // root texts
    if (!actual.count(topSection(key))) order.push_back(topSection(key));
    ++actual[topSection(key)];
  }
  EXPECT_EQ(actual, counts);
  EXPECT_EQ(order, kSections);
  const std::vector<std::string> dialogs{"addFile",     "cancelSession",        "cannotOpenFile",
                                         "errorDialog", "favoriteDeleteDialog", "favoriteEditDialog",
                                         "fileInfo",    "messageInput",         "noFiles",
                                         "qr",          "quickSaveNotice",      "noSupport"};
  // These nested sections must be defined under dialogs; a key under them alone would not count.
  for (const auto& nested : dialogs) EXPECT_TRUE(english().definesSection("dialogs." + nested)) << nested;
  for (const auto* root : {"appName", "locale", "imageLanguage"}) EXPECT_NE(english().find(root), nullptr);
  for (const auto* list : {"aliasGenerator.adjectives", "aliasGenerator.fruits"}) {
    // English has 38 words in each alias list, matching the default in wordListLengths.
    EXPECT_EQ(english().find(list)->list.size(), 38u) << list;
  }
}

TEST(TableValidation, each_locale_defines_the_sections_its_table_owns) {
  // The bounds are 1-based and inclusive. For example, range(1, 22) gives the sections from
  // general to connection, and range(1, 26) ends at report_dialog.
  auto range = [](int first, int last) {
    return std::set<std::string>(kSections.begin() + (first - 1), kSections.begin() + last);
  };
  const std::map<AppLocale, std::set<std::string>> exact{
      {AppLocale::en, range(1, 35)},   {AppLocale::zhCn, range(1, 35)}, {AppLocale::zhTw, range(1, 27)},
      {AppLocale::zhHk, range(1, 27)}, {AppLocale::enAu, range(1, 22)}, {AppLocale::enCa, range(1, 22)},
      {AppLocale::enGb, range(1, 22)}, {AppLocale::enIn, range(1, 22)}, {AppLocale::enUs, range(1, 22)},
  };
  for (const auto& [locale, table] : i18ntest::shippedTables()) {
    std::set<std::string> sections;
    // sections() can give nested paths such as dialogs.qr, and topSection reduces them to their
    // top section.
    for (const auto& path : table->sections()) sections.insert(topSection(path));
    if (exact.count(locale)) {
      EXPECT_EQ(sections, exact.at(locale)) << languageTag(locale);
      // A table that owns a section owns all of that section's keys (login.flash_login_fail aside).
      for (const std::string& key : english().keys()) {
        if (key.find('.') == std::string::npos || !sections.count(topSection(key))) continue;
        // Only English and Simplified Chinese carry login.flash_login_fail. The English variants
        // own login but must lack that key.
        if (key == "login.flash_login_fail" && locale != AppLocale::en && locale != AppLocale::zhCn) {
          EXPECT_EQ(table->find(key), nullptr) << languageTag(locale);
          continue;
        }
        EXPECT_NE(table->find(key), nullptr) << languageTag(locale) << ": " << key;
      }
    } else {
      // The further locales own at most sections 1 to 26, and el, ja and ko never dialogs.noSupport.
      EXPECT_TRUE(std::includes(range(1, 26).begin(), range(1, 26).end(), sections.begin(), sections.end()))
          << languageTag(locale);
      if (locale == AppLocale::el || locale == AppLocale::ja || locale == AppLocale::ko) {
        EXPECT_FALSE(table->definesSection("dialogs.noSupport")) << languageTag(locale);
      }
      EXPECT_EQ(table->find("login.flash_login_fail"), nullptr) << languageTag(locale);
    }
    // Every table must name its own language through the root key locale.
    EXPECT_NE(table->find("locale"), nullptr) << languageTag(locale);
  }
}

TEST(TableValidation, browser_page_numbers_and_repeated_qr_texts_hold_in_every_table) {
  // Tables taken through LocaleSettings include the English fallback, so keys that a locale lacks
  // still give text.
  LocaleSettings settings(i18ntest::shippedTables(), [] { return std::vector<PlatformLocale>{}; });
  std::map<std::string, int> numbers;
  for (AppLocale locale : allAppLocales()) {
    const auto table = settings.translations(locale);
    EXPECT_EQ(table->text("web.qrcodeText1"), table->text("web.qrcodeText3")) << languageTag(locale);
    EXPECT_EQ(table->text("web.qrcodeText2"), table->text("web.qrcodeText4")) << languageTag(locale);
    // Every table outside the English variants must give its own web.language rather than the
    // English one.
    EXPECT_TRUE(table->translates("web.language") || languageCode(locale) == "en") << languageTag(locale);
    ++numbers[std::string(table->text("web.language"))];
  }
  // One number per table, except that the English tables share 2 and the Portuguese ones 28.
  EXPECT_EQ(numbers.size(), 40u);
  EXPECT_EQ(numbers["2"], 6);
  EXPECT_EQ(numbers["28"], 2);
  EXPECT_EQ(numbers.count("29"), 0u);
}

TEST(TableValidation, further_locales_translate_the_report_dialog_the_shared_texts_and_the_supplement) {
  // Locales whose supplement shows the English text of a key.
  const std::vector<AppLocale> further = furtherLocales();
  // The further locales whose supplement keeps the English text for a key. All of them keep
  // English for wechat_login.
  const std::map<std::string, std::set<AppLocale>> keepEnglish{
      {"supplement.device_offline",
       {AppLocale::cs, AppLocale::da, AppLocale::de, AppLocale::filPh, AppLocale::hu, AppLocale::id,
        AppLocale::it, AppLocale::nl, AppLocale::pl, AppLocale::ptBr, AppLocale::ptPt, AppLocale::ro,
        AppLocale::sv}},
      {"supplement.device_online",
       {AppLocale::cs, AppLocale::da, AppLocale::de, AppLocale::filPh, AppLocale::hu, AppLocale::id,
        AppLocale::it, AppLocale::nl, AppLocale::pl, AppLocale::ptBr, AppLocale::ptPt, AppLocale::ro,
        AppLocale::sv}},
      {"supplement.msg",
       {AppLocale::cs, AppLocale::da, AppLocale::de, AppLocale::esEs, AppLocale::filPh, AppLocale::fr,
        AppLocale::hu, AppLocale::it, AppLocale::nl}},
      {"supplement.wechat_login", std::set<AppLocale>(further.begin(), further.end())},
  };
  // The four shared keys are followed by every report_dialog and supplement key, in English order.
  std::vector<std::string> keys{"general.cancel", "general.close", "privacy.read", "web.size"};
  for (const std::string& key : english().keys()) {
    if (key.starts_with("report_dialog.") || key.starts_with("supplement.")) keys.push_back(key);
  }
  LocaleSettings settings(i18ntest::shippedTables(), [] { return std::vector<PlatformLocale>{}; });
  const auto en = settings.translations(AppLocale::en);
  for (AppLocale locale : further) {
    const auto table = settings.translations(locale);
    for (const std::string& key : keys) {
      const bool keepsEnglish = keepEnglish.count(key) && keepEnglish.at(key).count(locale);
      // A key must be translated exactly when it is not listed for this locale in keepEnglish.
      EXPECT_EQ(table->translates(key), !keepsEnglish) << languageTag(locale) << ": " << key;
      if (!keepsEnglish && table->kind(key) == TextEntry::Kind::text) {
        // A text that counts as translated must also differ from the English wording.
        EXPECT_NE(table->text(key), en->text(key)) << languageTag(locale) << ": " << key << " is English";
      }
    }
  }
  // Brazilian Portuguese carries the European Portuguese texts of these sections.
  const auto ptPt = settings.translations(AppLocale::ptPt);
  const auto ptBr = settings.translations(AppLocale::ptBr);
  for (const std::string& key : keys) {
    // Only text entries are compared; plural and list entries are skipped.
    if (ptPt->kind(key) == TextEntry::Kind::text) {
      EXPECT_EQ(ptBr->text(key), ptPt->text(key)) << key;
    }
  }
  // Japanese asks for the alias and the password with the words of the empty-field hints.
  const auto ja = settings.translations(AppLocale::ja);
  // In the Japanese table the dialog titles use the same text as the empty-field hints.
  EXPECT_EQ(ja->text("supplement.dlg_alias_title"), ja->text("supplement.dlg_alias_empty_hint"));
  EXPECT_EQ(ja->text("supplement.dlg_pwd_title"), ja->text("supplement.dlg_pwd_empty_hint"));
}

}  // namespace
}  // namespace kestrow
