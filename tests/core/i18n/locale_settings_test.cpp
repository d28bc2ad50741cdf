/*
 * Exercises LocaleSettings from start-up to runtime changes. It starts in English, takes a stored
 * tag or the device's locale list, and keeps following the device until a locale is chosen by
 * hand. Each real change is announced once to subscribers, and initI18n replaces the tables that
 * get a cardinal rule. Tables read from a directory fall back to English, and the one-argument
 * open reads locale tables only when they are first needed. The fixture shares one settings object
 * whose device callback reads _device and whose subscription records every announcement in
 * _announced.
 */
#include "core/i18n/locale_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/shipped_tables.h"

namespace kestrow {
namespace {

class LocaleSettingsTest : public ::testing::Test {
 protected:
  // The device callback returns whatever _device holds when LocaleSettings calls it, so the device
  // list is the fixture's vector rather than the real platform.
  LocaleSettings _settings{i18ntest::shippedTables(), [this] { return _device; }};
  // A Chinese device in Taiwan with no script given, which useDeviceLocale resolves to
  // AppLocale::zhTw.
  std::vector<PlatformLocale> _device{{"zh", std::nullopt, "TW"}};
  std::vector<AppLocale> _announced;
  // Declared last, so it is destroyed first, before the vector and the settings object that its
  // listener refers to.
  Subscription _subscription =
      _settings.subscribe([this](AppLocale locale, const std::shared_ptr<const Translations>& table) {
        // Every announcement must hand over the table of the locale it announces, never the
        // previous one.
        EXPECT_EQ(table->locale(), locale);
        _announced.push_back(locale);
      });
};

TEST_F(LocaleSettingsTest, texts_are_english_before_any_locale_is_set) {
  EXPECT_EQ(_settings.currentLocale(), AppLocale::en);
  EXPECT_EQ(_settings.currentTranslations()->text("general.cancel"), "Cancel");
  EXPECT_FALSE(_settings.followsDevice());
}

// setLocaleRaw maps a tag to the nearest AppLocale and returns it. "de-AT" has no Austrian table
// and lands on German, and a tag that matches nothing gives English.
TEST_F(LocaleSettingsTest, a_stored_tag_selects_its_locale_without_following_the_device) {
  EXPECT_EQ(_settings.setLocaleRaw("zh-CN"), AppLocale::zhCn);
  EXPECT_EQ(_settings.currentTranslations()->text("general.cancel"), "取消");
  EXPECT_FALSE(_settings.followsDevice());
  // A hand-edited tag still lands on the nearest locale.
  EXPECT_EQ(_settings.setLocaleRaw("de-AT"), AppLocale::de);
  EXPECT_EQ(_settings.setLocaleRaw("Klingon!"), AppLocale::en);
}

// After setLocale, neither a new device list nor an empty one moves the locale.
TEST_F(LocaleSettingsTest, a_chosen_locale_ignores_later_device_changes) {
  _settings.setLocale(AppLocale::zhCn);
  _settings.onDeviceLocalesChanged({{"fr", std::nullopt, "FR"}});
  EXPECT_EQ(_settings.currentLocale(), AppLocale::zhCn);
  _settings.onDeviceLocalesChanged({});
  EXPECT_EQ(_settings.currentLocale(), AppLocale::zhCn);
}

// useDeviceLocale resolves the fixture's zh-TW device to zhTw and switches following on.
TEST_F(LocaleSettingsTest, following_the_device_switches_texts_on_each_change) {
  EXPECT_EQ(_settings.useDeviceLocale(), AppLocale::zhTw);
  EXPECT_TRUE(_settings.followsDevice());
  EXPECT_EQ(_settings.currentTranslations()->text("general.close"), "關閉");

  // The first listed locale wins: en-GB is taken even though zh-CN is also available.
  _settings.onDeviceLocalesChanged({{"en", std::nullopt, "GB"}, {"zh", std::nullopt, "CN"}});
  EXPECT_EQ(_settings.currentLocale(), AppLocale::enGb);
  // The old code "iw" is still read as Hebrew.
  _settings.onDeviceLocalesChanged({{"iw", std::nullopt, "IL"}});
  EXPECT_EQ(_settings.currentLocale(), AppLocale::he);
  // An empty device list falls back to English and does not end following.
  _settings.onDeviceLocalesChanged({});
  EXPECT_EQ(_settings.currentLocale(), AppLocale::en);
  EXPECT_TRUE(_settings.followsDevice());

  // Choosing a locale ends following.
  _settings.setLocale(AppLocale::zhCn);
  _settings.onDeviceLocalesChanged({{"ja", std::nullopt, std::nullopt}});
  EXPECT_EQ(_settings.currentLocale(), AppLocale::zhCn);
}

// A setLocale to the locale already current announces nothing, so three calls give only two
// announcements.
TEST_F(LocaleSettingsTest, setting_the_current_locale_again_refreshes_no_screen) {
  _settings.setLocale(AppLocale::zhCn);
  _settings.setLocale(AppLocale::zhCn);
  _settings.setLocale(AppLocale::en);
  EXPECT_EQ(_announced, (std::vector<AppLocale>{AppLocale::zhCn, AppLocale::en}));
}

// Tables are compared by shared_ptr identity. A replaced table must be exactly one that has an
// installed cardinal rule, and only English and German keep their original objects.
TEST_F(LocaleSettingsTest, plural_rules_rebuild_every_table_but_english_and_german) {
  std::map<AppLocale, std::shared_ptr<const Translations>> before;
  for (AppLocale locale : allAppLocales()) before[locale] = _settings.translations(locale);
  _settings.initI18n();
  int rebuilt = 0;
  for (AppLocale locale : allAppLocales()) {
    const bool changed = _settings.translations(locale) != before[locale];
    rebuilt += changed;
    EXPECT_EQ(_settings.translations(locale)->hasInstalledCardinalRule(), changed) << languageTag(locale);
  }
  EXPECT_EQ(rebuilt, 44);
  EXPECT_EQ(_settings.translations(AppLocale::en), before[AppLocale::en]);
  EXPECT_EQ(_settings.translations(AppLocale::de), before[AppLocale::de]);
}

// Dropping the Subscription detaches its listener, so a later change reaches nobody.
TEST_F(LocaleSettingsTest, unsubscribed_listeners_hear_nothing) {
  _subscription.reset();
  _settings.setLocale(AppLocale::ja);
  EXPECT_TRUE(_announced.empty());
}

class LoadTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and test name make the folder unique per test, so tests in the same run
    // never share files.
    _dir = std::filesystem::temp_directory_path() /
           ("kestrow-i18n-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(_dir);
  }
  void TearDown() override { std::filesystem::remove_all(_dir); }
  void write(std::string_view name, std::string_view content) {
    // Binary mode writes the bytes exactly as given, UTF-8 text included.
    std::ofstream(_dir / name, std::ios::binary) << content;
  }
  std::filesystem::path _dir;
};

// French lacks general.close and falls back to English for that key alone. German gives a number
// where text is expected, Japanese is cut-off JSON, and Chinese has no file; in each of these
// three cases the whole table falls back to English.
TEST_F(LoadTablesTest, a_broken_or_missing_locale_file_falls_back_to_english) {
  write("en.json", R"({"general": {"cancel": "Cancel", "close": "Close"}})");
  write("fr.json", R"({"general": {"cancel": "Annuler"}})");
  write("de.json", R"({"general": {"cancel": 5}})");
  write("ja.json", R"({"general": )");
  LocaleSettings settings(LocaleSettings::loadTables(_dir), [] { return std::vector<PlatformLocale>{}; });
  EXPECT_EQ(settings.translations(AppLocale::fr)->text("general.cancel"), "Annuler");
  EXPECT_EQ(settings.translations(AppLocale::fr)->text("general.close"), "Close");
  EXPECT_EQ(settings.translations(AppLocale::de)->text("general.cancel"), "Cancel");
  EXPECT_EQ(settings.translations(AppLocale::ja)->text("general.cancel"), "Cancel");
  EXPECT_EQ(settings.translations(AppLocale::zhCn)->text("general.cancel"), "Cancel");
}

// An empty folder, an en.json that is an array rather than an object, and an empty table map all
// throw TextTableError. The message must name en.json so the cause is plain.
TEST_F(LoadTablesTest, without_a_readable_english_table_start_up_fails_with_a_clear_error) {
  EXPECT_THROW(LocaleSettings::loadTables(_dir), TextTableError);
  write("en.json", "[1, 2]");
  try {
    LocaleSettings::loadTables(_dir);
    FAIL() << "expected an error";
  } catch (const TextTableError& error) {
    EXPECT_NE(std::string(error.what()).find("en.json"), std::string::npos) << error.what();
  }
  EXPECT_THROW(LocaleSettings({}, {}), TextTableError);
}

// ja.json is unreadable and zh-CN has no file, so both show the English name. German's "@:appName"
// is a link to the root key appName, so its name resolves to "Kestrow".
TEST_F(LoadTablesTest, tables_opened_from_files_are_read_when_first_needed_and_names_do_not_keep_them) {
  write("en.json", R"({"locale": "English", "appName": "Kestrow", "general": {"cancel": "Cancel"}})");
  write("fr.json", R"({"locale": "Français", "general": {"cancel": "Annuler"}})");
  write("ja.json", R"({"general": )");
  write("de.json", R"({"locale": "@:appName"})");
  const auto settings = LocaleSettings::open(_dir, [] { return std::vector<PlatformLocale>{}; });

  // The language page's names: each locale's own, English where it has none of its own.
  EXPECT_EQ(settings->localeName(AppLocale::fr), "Français");
  EXPECT_EQ(settings->localeName(AppLocale::ja), "English");
  EXPECT_EQ(settings->localeName(AppLocale::zhCn), "English");
  EXPECT_EQ(settings->localeName(AppLocale::de), "Kestrow");

  // Asking for a name did not read the table for good: a change of the file shows once it is needed.
  write("fr.json", R"({"locale": "Français", "general": {"cancel": "Abandonner"}})");
  // The earlier localeName call did not keep the French table, so the rewritten file is what gets
  // read here.
  settings->setLocale(AppLocale::fr);
  EXPECT_EQ(settings->currentTranslations()->text("general.cancel"), "Abandonner");
  // Once read, it stays as read.
  write("fr.json", R"({"general": {"cancel": "Non"}})");
  // After the first full read the table stays cached, and the later rewrite of fr.json is ignored.
  EXPECT_EQ(settings->translations(AppLocale::fr)->text("general.cancel"), "Abandonner");
  EXPECT_EQ(settings->localeName(AppLocale::fr), "Français");
  EXPECT_EQ(settings->translations(AppLocale::ja)->text("general.cancel"), "Cancel");

  // open checks the English table at once, so a broken en.json fails here rather than on first
  // use.
  write("en.json", "[1, 2]");
  EXPECT_THROW(LocaleSettings::open(_dir), TextTableError);
}

// The same shipped files are read both at once and on demand, and every English key must give
// identical results in every locale.
TEST(LocaleSettingsFromFiles, give_the_same_texts_as_tables_read_at_once) {
  const LocaleSettings eager(i18ntest::shippedTables(), [] { return std::vector<PlatformLocale>{}; });
  const auto lazy =
      LocaleSettings::open(i18ntest::tablesDirectory(), [] { return std::vector<PlatformLocale>{}; });
  const auto& english = *i18ntest::shippedTables().at(AppLocale::en);
  for (AppLocale locale : allAppLocales()) {
    SCOPED_TRACE(std::string(languageTag(locale)));
    EXPECT_EQ(lazy->localeName(locale), eager.translations(locale)->localeName());
    const auto a = eager.translations(locale);
    const auto b = lazy->translations(locale);
    for (const auto& key : english.keys()) {
      // Dereferencing kind assumes every English key resolves in every locale, whether from its
      // own table or through the English fallback.
      switch (*a->kind(key)) {
        case TextEntry::Kind::text:
        case TextEntry::Kind::link:
          EXPECT_EQ(a->text(key), b->text(key)) << key;
          break;
        case TextEntry::Kind::plural:
          // Counts 0, 1, 2, 5 and 21 fall into different plural categories in many languages, so
          // each form of a rule gets exercised.
          for (const std::int64_t n : {0, 1, 2, 5, 21})
            EXPECT_EQ(a->plural(key, n), b->plural(key, n)) << key;
          break;
        case TextEntry::Kind::list:
          EXPECT_EQ(a->list(key), b->list(key)) << key;
          break;
      }
    }
  }
}

}  // namespace
}  // namespace kestrow
