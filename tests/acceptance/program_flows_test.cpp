// The program around the transfers, used as a person uses it: opening a file with it while it runs,
// renaming the device, switching the language.
#include <gtest/gtest.h>

#include "two_devices.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using testing::writeFile;

TEST_F(TwoDevices, a_second_start_with_a_file_puts_it_into_the_running_windows_selection) {
  writeFile(outbox / "later.txt", "for later");
  startAlice();

  EXPECT_EQ(alice->runAgain({(outbox / "later.txt").string()}), 0);
  // The running window takes it and switches to the send tab.
  EXPECT_TRUE(alice->waitFor("fileCount", "Files: 1")) << alice->shownNames();
  EXPECT_TRUE(alice->find("railItem1").found);
  alice->shot("selection");
}

TEST_F(TwoDevices, a_new_device_name_is_seen_by_the_other_side_after_the_server_restarts) {
  start();
  openRail(*alice, Rail::send);
  ASSERT_TRUE(alice->waitFor("deviceTile0/deviceName", "Bob", 30s)) << alice->shownNames();

  clickInSettings(*bob, "aliasRow");
  ASSERT_TRUE(bob->waitFor("aliasField")) << bob->shownNames();
  bob->click("aliasField");
  bob->key("Ctrl+A");
  bob->type("Robert");
  bob->click("confirmButton");
  EXPECT_TRUE(bob->waitFor("aliasValue", "Robert"));
  EXPECT_TRUE(bob->waitFor("restartNotice"));
  bob->shot("renamed");
  bob->reveal("settingsList", "serverButton");
  bob->click("serverButton");
  EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("restartNotice"); })) << bob->shownNames();
  bob->shot("restarted");

  alice->click("scanButton");
  EXPECT_TRUE(alice->waitFor("deviceTile0/deviceName", "Robert", 30s))
      << alice->text("deviceTile0/deviceName");
  EXPECT_FALSE(alice->find("deviceTile1").visible);
  alice->shot("refreshed");
}

TEST_F(TwoDevices, arabic_mirrors_the_window) {
  startAlice();
  const auto railBefore = alice->find("railItem0");
  ASSERT_LT(railBefore.x, 540);

  clickInSettings(*alice, "languageRow");
  ASSERT_TRUE(alice->waitFor("languageList")) << alice->shownNames();
  std::string arabic;
  for (int i = 0; i < 12 && arabic.empty(); ++i)
    if (alice->text("languageRow" + std::to_string(i) + "/languageName") == "العربية")
      arabic = "languageRow" + std::to_string(i);
  ASSERT_FALSE(arabic.empty()) << alice->shownNames();
  alice->click(arabic);
  // Back through the language page and the settings.
  alice->key("Escape");
  alice->click("backButton");

  // The rail moves to the right-hand side; its labels are Arabic.
  EXPECT_TRUE(alice->waitUntil([&] { return alice->find("railItem0").x > 540; })) << alice->shownNames();
  alice->shot("mirrored");
}

}  // namespace
}  // namespace kestrow::acceptance
