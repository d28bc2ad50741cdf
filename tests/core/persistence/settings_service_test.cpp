/*
 * Tests the settings service against a persistence fixture whose portable file starts empty. It
 * checks the defaults on a fresh store, that each setter writes to disk before subscribers are
 * notified, and that the receive PIN goes to the credential store. It also checks that a failed
 * write changes nothing and that a setter called from inside a listener is not lost. Each test
 * builds a fresh fixture, starts persistence and wraps it in a SettingsService. stored() re-reads
 * the portable file as ordered JSON, so assertions see what reached disk rather than the in-memory
 * state.
 */
#include "core/persistence/settings_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

using testing::readFile;
using testing::writeFile;
using Json = nlohmann::ordered_json;

class SettingsServiceTest : public ::testing::Test {
 protected:
  SettingsServiceTest() {
    // The portable file is created empty before start(), so every test begins with no stored keys.
    writeFile(fx.portableFile(), "");
    persistence = fx.start();
    settings = std::make_unique<SettingsService>(persistence);
  }
  // Parses the whole file on each call, so the result reflects only what has been written to disk
  // at that moment.
  Json stored() const { return Json::parse(readFile(fx.portableFile())); }
  // Every write fails from now on: a file stands where the store's directory was.
  void breakStore() {
    std::filesystem::remove_all(fx.paths.executableDir);
    writeFile(fx.paths.executableDir, "");
    // Credential writes fail too, so the PIN setter throws along with the file-backed setters.
    fx.credentials->failWrites = true;
  }

  testing::PersistenceFixture fx;
  std::shared_ptr<PersistenceService> persistence;
  std::unique_ptr<SettingsService> settings;
};

TEST_F(SettingsServiceTest, a_fresh_store_gives_the_default_settings) {
  // Each default is compared with a literal, except showToken, which is compared with the token
  // persistence reports because it is not a fixed value.
  const auto& s = *settings->state();
  EXPECT_EQ(s.showToken, persistence->getShowToken());
  EXPECT_TRUE(testing::isAlias(s.alias));
  EXPECT_EQ(s.theme, ThemeMode::system);
  EXPECT_EQ(s.colorMode, ColorMode::drovik);
  EXPECT_EQ(s.locale, std::nullopt);
  EXPECT_EQ(s.port, 7826);
  EXPECT_EQ(s.multicastGroup, "224.0.0.131");
  EXPECT_EQ(s.sendMode, SendMode::single);
  EXPECT_EQ(s.discoveryTimeout, 500);
  EXPECT_TRUE(s.https);
  EXPECT_EQ(toString(s).find(s.showToken), std::string::npos) << "the token never reaches a log";
}

TEST_F(SettingsServiceTest, every_setter_has_stored_its_value_before_listeners_see_it) {
  // One row per setter: the storage key, the call, a predicate on the new state, and the JSON
  // value expected under that key on disk.
  struct Case {
    const char* key;
    std::function<void()> set;
    std::function<bool(const SettingsState&)> changed;
    Json storedValue;
  };
  const Case cases[] = {
      {"kestrow.ls_alias", [&] { settings->setAlias("Desk"); }, [](auto& s) { return s.alias == "Desk"; },
       "Desk"},
      {"kestrow.ls_theme", [&] { settings->setTheme(ThemeMode::dark); },
       [](auto& s) { return s.theme == ThemeMode::dark; }, "dark"},
      {"kestrow.ls_color", [&] { settings->setColorMode(ColorMode::oled); },
       [](auto& s) { return s.colorMode == ColorMode::oled; }, "oled"},
      {"kestrow.ls_locale", [&] { settings->setLocale(AppLocale::zhTw); },
       [](auto& s) { return s.locale == AppLocale::zhTw; }, "zh-TW"},
      {"kestrow.ls_port", [&] { settings->setPort(9000); }, [](auto& s) { return s.port == 9000; }, 9000},
      {"kestrow.ls_quick_save", [&] { settings->setQuickSave(true); }, [](auto& s) { return s.quickSave; },
       true},
      {"kestrow.ls_open_pin", [&] { settings->setOpenPin(true); }, [](auto& s) { return s.openPin; }, true},
      {"kestrow.ls_show_pwd", [&] { settings->setShowPwd(true); }, [](auto& s) { return s.showPwd; }, true},
      {"kestrow.ls_auto_finish", [&] { settings->setAutoFinish(true); }, [](auto& s) { return s.autoFinish; },
       true},
      {"kestrow.ls_send_mode", [&] { settings->setSendMode(SendMode::multiple); },
       [](auto& s) { return s.sendMode == SendMode::multiple; }, "multiple"},
  };
  for (const auto& c : cases) {
    int notified = 0;
    // The listener reads the file inside the notification, which is what proves the value was
    // written before the state was published.
    auto subscription = settings->subscribe([&](const auto& state) {
      ++notified;
      EXPECT_TRUE(c.changed(*state)) << c.key;
      EXPECT_EQ(stored()[c.key], c.storedValue) << c.key << " must be on disk before the state changes";
    });
    c.set();
    // Exactly one notification per setter call, so a setter that published twice or not at all
    // fails here.
    EXPECT_EQ(notified, 1) << c.key;
    EXPECT_TRUE(c.changed(*settings->state())) << c.key;
  }
  // All of them together survive a restart.
  auto again = SettingsService(fx.start());
  auto expected = *settings->state();
  EXPECT_EQ(*again.state(), expected);
}

TEST_F(SettingsServiceTest, the_receive_pin_lives_in_the_credential_store_and_none_removes_it) {
  settings->setReceivePin("1234");
  EXPECT_EQ(settings->state()->receivePin, "1234");
  EXPECT_EQ(fx.credentials->read("ls_receive_pin"), "1234");
  // The PIN must not appear anywhere in the raw text of the portable file, not merely under its
  // own key.
  EXPECT_EQ(readFile(fx.portableFile()).find("1234"), std::string::npos);
  settings->setReceivePin(std::nullopt);
  EXPECT_EQ(settings->state()->receivePin, std::nullopt);
  EXPECT_FALSE(fx.credentials->read("ls_receive_pin").has_value());

  // Setting a locale and then clearing it shows that nullopt removes the key from the file instead
  // of storing a null.
  settings->setLocale(AppLocale::de);
  settings->setLocale(std::nullopt);
  EXPECT_EQ(settings->state()->locale, std::nullopt);
  EXPECT_FALSE(stored().contains("kestrow.ls_locale"));
}

TEST_F(SettingsServiceTest, a_failed_write_leaves_store_and_state_unchanged) {
  settings->setPort(9000);
  settings->setReceivePin("1111");
  // Values are set before the break, so the final comparison can tell an unchanged state from an
  // empty one.
  const auto before = settings->state();
  int notified = 0;
  auto subscription = settings->subscribe([&](const auto&) { ++notified; });
  breakStore();
  // A file-backed setter, the credential-backed setter and a second file-backed setter must each
  // throw rather than fail quietly.
  EXPECT_ANY_THROW(settings->setPort(9001));
  EXPECT_ANY_THROW(settings->setReceivePin("2222"));
  EXPECT_ANY_THROW(settings->setAlias("Other"));
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(settings->state(), before);
  // Reading through persistence rather than the settings state checks that the stored values
  // themselves survived.
  EXPECT_EQ(persistence->getPort(), 9000);
  EXPECT_EQ(persistence->getReceivePin(), "1111");
}

TEST_F(SettingsServiceTest, a_setter_called_while_another_notifies_keeps_both_changes) {
  // The listener calls another setter from inside a notification; the port check stops it from
  // calling again when the nested notification arrives.
  auto subscription = settings->subscribe([&](const auto& state) {
    if (state->alias == "Desk" && state->port != 9100) settings->setPort(9100);
  });
  settings->setAlias("Desk");
  // Both values must hold afterwards, so the outer notification must not bring back a state that
  // has the alias but not the new port.
  EXPECT_EQ(settings->state()->alias, "Desk");
  EXPECT_EQ(settings->state()->port, 9100);
}

}  // namespace
}  // namespace kestrow
