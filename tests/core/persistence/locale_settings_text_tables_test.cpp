/*
 * Checks the alias word lists and how LocaleSettingsTextTables joins an adjective and a fruit in
 * each locale, using the real built i18n tables and a device that reports zh-CN. The test then
 * starts a persistence service with these tables and checks that its fresh alias is one adjective
 * and one fruit from the Chinese lists, joined with 的.
 */
#include "core/persistence/locale_settings_text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/runtime/build_info.h"
#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

// The device reports language zh with no script and region CN, which useDeviceLocale must resolve
// to zhCn.
std::shared_ptr<LocaleSettings> realTables() {
  return std::make_shared<LocaleSettings>(
      LocaleSettings::loadTables(std::filesystem::path(builtResourcesDir()) / "i18n"), [] {
        return std::vector<PlatformLocale>{{"zh", std::nullopt, "CN"}};
      });
}

bool contains(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

TEST(LocaleSettingsTextTables, a_fresh_alias_joins_a_word_of_each_list_the_locales_way) {
  auto settings = realTables();
  auto texts = std::make_shared<LocaleSettingsTextTables>(settings);
  texts->setLocaleRaw("en");
  const auto adjectives = texts->aliasAdjectives();
  const auto fruits = texts->aliasFruits();
  // The English tables hold 38 words in each list.
  EXPECT_EQ(adjectives.size(), 38u);
  EXPECT_EQ(fruits.size(), 38u);
  // In English the two words are joined by one space.
  EXPECT_EQ(texts->aliasCombination(adjectives[0], fruits[0]), adjectives[0] + " " + fruits[0]);

  texts->useDeviceLocale();
  EXPECT_EQ(settings->currentLocale(), AppLocale::zhCn);
  const auto zhAdjectives = texts->aliasAdjectives();
  const auto zhFruits = texts->aliasFruits();
  EXPECT_EQ(texts->aliasCombination(zhAdjectives[0], zhFruits[0]), zhAdjectives[0] + "的" + zhFruits[0]);

  // A right-to-left language isolates the values of its screen texts; a stored name stays plain.
  texts->setLocaleRaw("he");
  // The expected text holds no directional marks, only the two words around של.
  EXPECT_EQ(texts->aliasCombination("אדום", "תפוח"), "אדום של תפוח");

  texts->useDeviceLocale();
  testing::PersistenceFixture fx;
  auto options = fx.options();
  options.texts = texts;
  // With the device locale in use, the fresh store's generated alias comes from the Chinese lists.
  auto service = PersistenceService::initialize(options);
  const auto alias = service->getAlias();
  // Splitting at the first 的 must give one adjective and one fruit from the lists read above.
  const auto split = alias.find("的");
  ASSERT_NE(split, std::string::npos) << alias;
  EXPECT_TRUE(contains(zhAdjectives, alias.substr(0, split))) << alias;
  EXPECT_TRUE(contains(zhFruits, alias.substr(split + std::string("的").size()))) << alias;
}

}  // namespace
}  // namespace kestrow
