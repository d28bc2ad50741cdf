/*
 * Checks Translations as produced by LocaleSettings from the shipped tables: per-locale metadata,
 * falling back to English for missing keys, following @: links, plural selection, placeholder
 * filling, lists, the web section and behaviour on unknown keys. Most tests ask the fixture's
 * LocaleSettings for a locale's shared table. Others build Translations directly from a locale,
 * its own TextTable and the English table to pin down fallback rules.
 */
#include "core/i18n/translations.h"

#include <gtest/gtest.h>

#include "core/i18n/locale_settings.h"
#include "support/shipped_tables.h"

namespace kestrow {
namespace {

class TranslationsTest : public ::testing::Test {
 protected:
  std::shared_ptr<const Translations> table(AppLocale locale) { return _settings.translations(locale); }
  // The text is copied into a string before the temporary table handle is released at the end of
  // the expression.
  std::string text(AppLocale locale, std::string_view key) { return std::string(table(locale)->text(key)); }

  // The lambda reports no platform locales, so results do not depend on the language settings of
  // the machine running the test.
  LocaleSettings _settings{i18ntest::shippedTables(), [] { return std::vector<PlatformLocale>{}; }};
};

TEST_F(TranslationsTest, each_table_names_its_locale_and_the_product) {
  const std::vector<std::pair<AppLocale, std::string_view>> names{
      {AppLocale::en, "English"},
      {AppLocale::ar, "العربية"},
      {AppLocale::enGb, "English(United Kingdom)"},
      {AppLocale::ko, "한국어"},
      {AppLocale::ptBr, "Português (Brasil)"},
      {AppLocale::srCyrl, "Српски"},
      {AppLocale::zhCn, "简体中文"},
      {AppLocale::zhHk, "繁體中文\u2004\u2013\u2004香港"},
      {AppLocale::zhTw, "繁體中文\u2004\u2013\u2004台灣"},
  };
  for (const auto& [locale, name] : names) EXPECT_EQ(table(locale)->localeName(), name);
  for (AppLocale locale : allAppLocales()) {
    EXPECT_EQ(table(locale)->appName(), "Kestrow") << languageTag(locale);
    EXPECT_TRUE(table(locale)->translates("locale")) << languageTag(locale);
    // Only Chinese locales use the zh image language; every other locale, including ar and ko,
    // uses en.
    const bool chinese = languageCode(locale) == "zh";
    EXPECT_EQ(table(locale)->imageLanguage(), chinese ? "zh" : "en") << languageTag(locale);
  }
}

TEST_F(TranslationsTest, a_section_a_locale_lacks_shows_english_while_its_own_sections_stay_translated) {
  struct Case {
    AppLocale locale;
    std::string_view key;
    std::string_view expected;
  };
  // Each case is a key the locale either translates or takes from English. zhTw and zhHk show
  // English for sections they lack, while share.copy_success stays in their own script. en and
  // enUs read web.enterPin differently, so enUs has its own text there.
  const std::vector<Case> cases{
      {AppLocale::zhTw, "home_tab_page.device_nickname", "Device Nickname:"},
      {AppLocale::zhHk, "find_device_help.title", "Can't find the device?"},
      {AppLocale::zhTw, "share.copy_success", "下載地址複製成功"},
      {AppLocale::zhHk, "share.copy_success", "下載地址複製成功"},
      {AppLocale::zhCn, "home_tab_page.device_nickname", "本机昵称："},
      {AppLocale::enAu, "supplement.msg", "Chat"},
      {AppLocale::enAu, "general.stop", "OffLine"},
      {AppLocale::enUs, "web.enterPin", "Enter PIN"},
      {AppLocale::en, "web.enterPin", "Enter PWD"},
      {AppLocale::zhTw, "login.flash_login_fail",
       "One-click login failed, please use your mobile phone number + verification code to log in!"},
      {AppLocale::zhTw, "login.phone_hint", "請輸入您的電話號碼"},
      {AppLocale::el, "dialogs.noSupport.title", "Unsupported format"},
      {AppLocale::ja, "dialogs.noSupport.content", "Unsupported format, please select again."},
      {AppLocale::de, "account.welcome", "Willkommen"},
      {AppLocale::de, "find_device_help.title", "Can't find the device?"},
      {AppLocale::ptBr, "account.welcome", "Bem-vindo"},
      {AppLocale::sr, "account.login_invalid", "Prijava je istekla. Molim vas, ponovo se prijavite."},
      {AppLocale::srCyrl, "account.login_invalid", "Пријава је истекла. Молим вас, поново се пријавите."},
      {AppLocale::zhHk, "web.language", "40"},
      {AppLocale::zhTw, "web.language", "41"},
      {AppLocale::enIn, "web.language", "2"},
      {AppLocale::ptPt, "web.language", "28"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(c.locale, c.key), c.expected) << languageTag(c.locale) << " " << c.key;
  // translates reports whether the key comes from the locale's own table, so a text shown in
  // English answers false.
  EXPECT_FALSE(table(AppLocale::zhTw)->translates("login.flash_login_fail"));
  EXPECT_FALSE(table(AppLocale::enAu)->translates("supplement.msg"));
  EXPECT_TRUE(table(AppLocale::enAu)->translates("connection.error"));
}

TEST_F(TranslationsTest, linked_texts_show_the_target_of_the_same_table) {
  const std::vector<std::pair<std::string_view, std::string_view>> links{
      {"tray.open", "general.open"},
      {"dialogs.errorDialog.title", "general.error"},
      {"dialogs.quickSaveNotice.title", "general.quickSave"},
      {"sendPage.tooManyAttempts", "web.tooManyAttempts"},
      {"web.waiting", "sendPage.waiting"},
  };
  // Across base, regional and Chinese locales, a link's text always equals its target's text read
  // in the same locale, and its kind stays link.
  for (AppLocale locale : {AppLocale::en, AppLocale::enGb, AppLocale::zhCn, AppLocale::zhTw, AppLocale::fr}) {
    for (const auto& [link, target] : links) {
      EXPECT_EQ(text(locale, link), text(locale, target)) << languageTag(locale) << " " << link;
      EXPECT_EQ(table(locale)->kind(link), TextEntry::Kind::link);
    }
  }
  // The linked texts resolve to the locale's own target text, not to English.
  EXPECT_EQ(text(AppLocale::zhCn, "tray.open"), "打开");
  EXPECT_EQ(text(AppLocale::zhTw, "sendPage.tooManyAttempts"), "嘗試次數過多，請稍後再試。");
}

TEST_F(TranslationsTest, a_locale_that_translates_only_the_target_shows_its_own_text_through_the_link) {
  auto english = i18ntest::shippedTables().at(AppLocale::en);
  auto own =
      std::make_shared<const TextTable>(TextTable::parse(R"({"general": {"open": "Öffnen"}})", "test"));
  // Only general.open is translated here; tray.open is an English link, yet its target is read
  // from the German table first.
  Translations german(AppLocale::de, own, english);
  EXPECT_EQ(german.text("tray.open"), "Öffnen");
  // A key German lacks falls back to the English table.
  EXPECT_EQ(german.text("tray.close"), "Quit Kestrow");
}

// What the screen must set apart as English: the text it shows, followed through the links.
TEST_F(TranslationsTest, a_text_reads_in_english_when_the_locale_lacks_what_it_shows) {
  auto english = std::make_shared<const TextTable>(TextTable::parse(
      R"({"a": {"own": "Open", "missing": "Close.", "toOwn": "@:a.own", "toMissing": "@:a.missing",
              "ownLinkToMissing": "@:a.missing", "both": "@:a.own"}})",
      "en"));
  auto own = std::make_shared<const TextTable>(TextTable::parse(
      R"({"a": {"own": "افتح", "ownLinkToMissing": "@:a.missing", "both": "@:a.own"}})", "ar"));
  // Arabic owns a.own and two links; the English table supplies the rest.
  Translations arabic(AppLocale::ar, own, english);
  // readsInEnglish follows links to the text finally shown. An English link to an own text reads
  // Arabic, an own link to a missing target reads English, and an unknown key answers false.
  const std::vector<std::pair<std::string_view, bool>> cases{
      {"a.own", false},      {"a.missing", true},          {"a.toOwn", false},
      {"a.toMissing", true}, {"a.ownLinkToMissing", true}, {"a.both", false},
      {"a.unknown", false},
  };
  for (const auto& [key, english_] : cases) EXPECT_EQ(arabic.readsInEnglish(key), english_) << key;
  // When the locale's own table is the English table, nothing counts as English.
  Translations base(AppLocale::en, english, english);
  EXPECT_FALSE(base.readsInEnglish("a.missing"));
}

TEST_F(TranslationsTest, offer_subtitle_is_singular_only_for_exactly_one_file) {
  struct Case {
    AppLocale locale;
    std::int64_t count;
    std::string_view expected;
  };
  // Russian with 3 gets the same many-files form that English uses for 0 and 2, so only a count of
  // exactly one picks the singular.
  const std::vector<Case> cases{
      {AppLocale::en, 1, "wants to send you a file"},
      {AppLocale::en, 0, "wants to send you 0 files"},
      {AppLocale::en, 2, "wants to send you 2 files"},
      {AppLocale::enAu, 1, "wants to send you a file"},
      {AppLocale::zhCn, 1, "想要发送给你一个文件..."},
      {AppLocale::zhCn, 12, "想要发送给你 12 个文件..."},
      {AppLocale::zhHk, 1, "想要發送給你一個文件..."},
      {AppLocale::zhTw, 0, "想要發送給你 0 個文件..."},
      {AppLocale::ru, 3, "Кто-то хочет отправить вам 3 файлов..."},
      {AppLocale::de, 1, "möchte dir eine Datei senden..."},
      {AppLocale::de, 0, "möchte dir 0 Dateien senden..."},
  };
  _settings.initI18n();
  for (const auto& c : cases) {
    EXPECT_EQ(table(c.locale)->plural("receivePage.subTitle", c.count), c.expected)
        << languageTag(c.locale) << " " << c.count;
  }
}

TEST_F(TranslationsTest, an_inherited_plural_text_uses_the_rule_of_the_reading_locale) {
  int calls = 0;
  // A counting wrapper around appCardinal is installed for enAu. enAu inherits subTitle from
  // English, yet the single call shows the enAu rule, not the English one, chose the form.
  _settings.installPluralRules(
      AppLocale::enAu,
      [&](std::int64_t count, const PluralForms& forms) {
        ++calls;
        return PluralRules::appCardinal(count, forms);
      },
      &PluralRules::appOrdinal);
  EXPECT_EQ(table(AppLocale::enAu)->plural("receivePage.subTitle", 1), "wants to send you a file");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(table(AppLocale::enAu)->hasInstalledCardinalRule());
}

TEST_F(TranslationsTest, text_functions_insert_their_arguments_unchanged) {
  const auto en = table(AppLocale::en);
  // Numbers are inserted in plain decimal with no grouping, so 1234 stays 1234.
  EXPECT_EQ(en->text("sendTab.selection.files", {{"count", 0}}), "Files: 0");
  EXPECT_EQ(en->text("sendTab.selection.files", {{"count", 1234}}), "Files: 1234");
  EXPECT_EQ(en->text("sendTab.selection.size", {{"size", "1.5 MB"}}), "Size: 1.5 MB");
  EXPECT_EQ(en->text("apkPickerPage.apps", {{"count", 1}}), "1 Apps");
  EXPECT_EQ(en->text("progressPage.total.count", {{"done", 2}, {"total", 5}}), "Files: 2 / 5");
  EXPECT_EQ(en->text("progressPage.total.size", {{"curr", "1 KB"}, {"n", "-"}}), "Size: 1 KB / -");
  EXPECT_EQ(en->text("progressPage.total.speed", {{"speed", "3 MB"}}), "Speed: 3 MB/s");
  EXPECT_EQ(en->text("progressPage.total.title.sending", {{"detail", "1 min"}}), "Total progress (1 min)");
  EXPECT_EQ(en->text("webSharePage.pendingRequests", {{"count", 7}}), "Pending requests: 7");
  EXPECT_EQ(en->text("supplement.has_select", {{"count", 3}}), "Confirm (selected 3) ");
  // An empty argument still replaces its placeholder, leaving the quotes empty.
  EXPECT_EQ(en->text("dialogs.cannotOpenFile.content", {{"filePath", ""}}),
            "Could not open \"\". Has this file been moved, renamed, deleted or permission denied?");
  EXPECT_EQ(en->text("dialogs.favoriteDeleteDialog.content", {{"favoriteName", "Laptop"}}),
            "Do you really want to delete from favorites \"Laptop\"?");
  // A user's text with quotes, braces and line breaks goes in as it is and is not read as a template.
  EXPECT_EQ(en->text("dialogs.favoriteDeleteDialog.content", {{"favoriteName", "a\"{count}\nb"}}),
            "Do you really want to delete from favorites \"a\"{count}\nb\"?");
  // Without arguments, text returns the template with its placeholder as written; enCa also has
  // its own shorter wording.
  EXPECT_EQ(text(AppLocale::enCa, "dialogs.cannotOpenFile.content"),
            "Could not open \"{filePath}\". Has this file been moved, renamed or deleted?");
  EXPECT_EQ(table(AppLocale::zhCn)->text("progressPage.total.count", {{"done", 2}, {"total", 5}}),
            "文件：2/5");
  EXPECT_EQ(table(AppLocale::zhCn)->text("supplement.has_select", {{"count", 3}}), "确认（已选3）");
  EXPECT_EQ(table(AppLocale::zhHk)->text("supplement.has_select", {{"count", 3}}), "確認 (已選 3)");
  EXPECT_EQ(table(AppLocale::zhCn)->text("dialogs.favoriteDeleteDialog.content", {{"favoriteName", "L"}}),
            "确定要取消收藏 \u201cL\u201d 吗?");
}

TEST_F(TranslationsTest, a_random_alias_is_made_from_38_adjectives_and_38_flowers) {
  for (AppLocale locale : {AppLocale::en, AppLocale::enUs, AppLocale::zhCn, AppLocale::zhTw, AppLocale::el}) {
    // Every checked locale has 38 entries per list, so an index picked in one locale is in range
    // in any of them.
    EXPECT_EQ(table(locale)->list("aliasGenerator.adjectives").size(), 38u) << languageTag(locale);
    EXPECT_EQ(table(locale)->list("aliasGenerator.fruits").size(), 38u) << languageTag(locale);
  }
  auto adjectives = table(AppLocale::en)->list("aliasGenerator.adjectives");
  auto fruits = table(AppLocale::en)->list("aliasGenerator.fruits");
  EXPECT_EQ(adjectives[3], "Delicate and Beautifu");
  // The English lists repeat entries, such as Fragile at 20 and 29 and Peony at 5 and 9, so two
  // different indexes can give the same word.
  EXPECT_EQ(adjectives[20], "Fragile");
  EXPECT_EQ(adjectives[29], "Fragile");
  EXPECT_EQ(fruits[5], "Peony");
  EXPECT_EQ(fruits[9], "Peony");
  EXPECT_EQ(fruits[37], "Begonia");
  // The combination template joins the two words; in English, adjective 11 plus fruit 0 gives
  // Fresh Rose, while the Chinese templates join them differently.
  EXPECT_EQ(table(AppLocale::en)
                ->text("aliasGenerator.combination", {{"adjective", adjectives[11]}, {"fruit", fruits[0]}}),
            "Fresh Rose");
  const auto zh = table(AppLocale::zhCn);
  EXPECT_EQ(zh->text("aliasGenerator.combination", {{"adjective", zh->list("aliasGenerator.adjectives")[11]},
                                                    {"fruit", zh->list("aliasGenerator.fruits")[0]}}),
            "清新的玫瑰");
  EXPECT_EQ(table(AppLocale::zhHk)->text("aliasGenerator.combination", {{"adjective", "a"}, {"fruit", "b"}}),
            "a的b");
  // Each read is the caller's own copy.
  adjectives[0] = "changed";
  EXPECT_EQ(table(AppLocale::en)->list("aliasGenerator.adjectives")[0], "Luxuriant");
}

TEST_F(TranslationsTest, browser_texts_are_the_23_web_keys_in_order) {
  // sectionTexts returns the section's texts as key/text pairs in file order, here 23 of them with
  // waiting first and language last.
  const auto web = table(AppLocale::zhHk)->sectionTexts("web");
  ASSERT_EQ(web.size(), 23u);
  EXPECT_EQ(web.front().first, "waiting");
  EXPECT_EQ(web.front().second, "等待響應中……");
  EXPECT_EQ(web[3].first, "tooManyAttempts");
  EXPECT_EQ(web.back().first, "language");
  EXPECT_EQ(web.back().second, "40");
  const auto english = table(AppLocale::enGb)->sectionTexts("web");
  // enGb reads Enter PIN at index 1, unlike the en value for the same key.
  EXPECT_EQ(english[1].second, "Enter PIN");
}

TEST_F(TranslationsTest, multi_line_texts_keep_their_line_breaks) {
  EXPECT_EQ(
      text(AppLocale::en, "connection.net_error"),
      "Connection exception:\n1. Please ensure that the devices are connected to the same Wi-Fi network.\n"
      "2. Please check if the network connection is stable.");
  EXPECT_EQ(text(AppLocale::zhTw, "privacy.subtitle"), "歡迎使用Kestrow！\n請充分閱讀並理解");
}

TEST_F(TranslationsTest, an_unknown_key_shows_its_path_instead_of_failing) {
  EXPECT_EQ(text(AppLocale::zhCn, "general.nonexistent"), "general.nonexistent");
  // A plural entry read as plain text also yields its path, and list on a text key yields an empty
  // list.
  EXPECT_EQ(text(AppLocale::en, "receivePage.subTitle"), "receivePage.subTitle");
  EXPECT_TRUE(table(AppLocale::en)->list("general.cancel").empty());
  EXPECT_FALSE(table(AppLocale::en)->contains("general.nonexistent"));
}

TEST(TranslationsLinks, a_link_cycle_in_a_broken_table_ends_instead_of_recursing) {
  // a.x and a.y link to each other; the lookup stops and shows the starting key.
  auto broken =
      std::make_shared<const TextTable>(TextTable::parse(R"({"a": {"x": "@:a.y", "y": "@:a.x"}})", "t"));
  Translations table(AppLocale::en, broken, broken);
  EXPECT_EQ(table.text("a.x"), "a.x");
}

}  // namespace
}  // namespace kestrow
