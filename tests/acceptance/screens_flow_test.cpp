// The screens at the window's smallest size, in the light and dark themes and in Arabic, walked as a
// person walks them: the update notice of the start configuration, the receive tab, the settings with
// the account, the server and the transfer password, the name dialog, the help to find a device, the
// pairing pages with their help pictures, the own code dialog and a browser's request for a web share.
// Nothing on them covers another, and their pictures land in screenshots/ of this build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "core/maker/maker_routes.h"
#include "kestrow_window.h"
#include "maker_standin.h"
#include "support/announcement_flood.h"
#include "support/namespace_pair.h"
#include "support/temp_dir.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using kestrow::testing::AnnouncementFlood;

struct Look {
  const char* name;
  const char* theme;
  const char* locale;
};

// True when the two controls share no point of the window.
bool apart(const Control& a, const Control& b) {
  return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
}

class Screens : public ::testing::TestWithParam<Look> {
 protected:
  // What a screen reader misses or is told wrongly on the screen shown, given the controls whose
  // texts show there.
  std::vector<std::string> readerFaults(const std::vector<std::string>& controls) {
    std::vector<std::string> texts;
    for (const auto& control : controls) {
      texts.push_back(window->text(control));
      EXPECT_NE(texts.back(), "") << control;
    }
    return window->readerFaults(texts);
  }

  void SetUp() override {
    fs::remove_all(screenshotFolder());
    // An update notice longer than its dialog, so that it scrolls.
    auto start = Json::parse(standin.defaultReply(makerRoutes::startConfig).body)["data"];
    std::string notes = "Kestrow 9.9 is ready.";
    for (int line = 0; line < 40; ++line)
      notes += "\\|Faster transfers and a clearer history for every device.";
    start["messageInfos"][0]["title"] = notes;
    standin.setDefault(makerRoutes::startConfig, standin::Reply::envelope(start));
    // The shipped maker configuration with the services moved to the stand-in.
    auto config = Json::parse(testing::readFile(KESTROW_MAKER_CONFIG_FILE));
    config["backendHost"] = standin.baseUrl();
    config["actionReportHost"] = standin.baseUrl();
    testing::writeFile(configDir.path() / "maker_config.json", config.dump());
    ::setenv("KESTROW_MAKER_CONFIG", (configDir.path() / "maker_config.json").c_str(), 1);
    window = std::make_unique<KestrowWindow>(KestrowWindow::Options{
        .name = GetParam().name,
        .preferences = {{"kestrow.ls_theme", GetParam().theme}, {"kestrow.ls_locale", GetParam().locale}}});
  }

  void TearDown() override {
    window.reset();
    ::unsetenv("KESTROW_MAKER_CONFIG");
  }

  // The help picture at the foot of a pairing page: the one of the language's pictures, drawn whole
  // in the window and large enough to read, apart from the page's `card`, and named for screen readers
  // in the language's words.
  void expectHelpPicture(const std::string& picture, const std::string& card) {
    ASSERT_TRUE(window->waitFor("helpPicture")) << window->shownNames();
    window->settle();
    const std::string folder = std::string(GetParam().locale) == "zh-CN" ? "zh" : "en";
    const auto shown = window->find("helpPicture");
    EXPECT_NE(shown.source.find("/img/" + folder + "/" + picture + ".svg"), std::string::npos)
        << shown.source;
    const auto page = window->find("pageStack");
    EXPECT_TRUE(shown.x >= page.x && shown.y >= page.y && shown.x + shown.width <= page.x + page.width &&
                shown.y + shown.height <= page.y + page.height)
        << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
    EXPECT_TRUE(apart(shown, window->find(card))) << card;
    Control drawn;
    EXPECT_TRUE(window->waitUntil([&] {
      drawn = window->ink("helpPicture");
      return drawn.found && drawn.height >= 200 && drawn.width >= 450;
    })) << drawn.width
        << "x" << drawn.height;
    EXPECT_NE(shown.name.find(folder == "zh" ? "打开Kestrow" : "Open Kestrow"), std::string::npos)
        << shown.name;
    EXPECT_EQ(window->readerFaults({shown.name}), std::vector<std::string>{});
  }

  void back() {
    window->click("backButton");
    ASSERT_TRUE(window->waitFor("railItem0")) << window->shownNames();
  }

  standin::MakerStandin standin;
  testing::TempDir configDir{"kestrow-maker-config"};
  std::unique_ptr<KestrowWindow> window;
};

TEST_P(Screens, walked_at_the_smallest_window) {
  window->start();
  ASSERT_TRUE(window->waitFor("updateButton")) << window->shownNames();
  // The bar stands on the right, on the left in Arabic: beside the text, never over its line ends
  // or starts.
  ASSERT_TRUE(window->waitFor("noticeScrollBar")) << window->shownNames();
  EXPECT_TRUE(window->waitUntil(
      [&] { return apart(window->find("noticeScrollBar"), window->find("noticeText")); }, 5s));
  window->shot("update-notice");
  window->click("cancelButton");
  ASSERT_TRUE(window->waitUntil([&] { return !window->shows("updateButton"); })) << window->shownNames();
  ASSERT_TRUE(window->waitFor("shareLink")) << window->shownNames();
  window->shot("receive");

  window->click("settingsButton");
  ASSERT_TRUE(window->waitFor("settingsList")) << window->shownNames();
  window->shot("settings");
  window->click("aliasRow");
  ASSERT_TRUE(window->waitFor("aliasField")) << window->shownNames();
  window->shot("alias-dialog");
  window->click("cancelButton");
  ASSERT_TRUE(window->waitUntil([&] { return !window->shows("aliasField"); })) << window->shownNames();
  window->reveal("settingsList", "loginButton");
  window->shot("settings-account");
  // The transfer password on, its row under its switch.
  window->reveal("settingsList", "openPinSwitch");
  window->click("openPinSwitch");
  ASSERT_TRUE(window->waitFor("pinDialog")) << window->shownNames();
  window->click("pinDialog/pinField");
  window->type("4321");
  window->click("pinDialog/pinConfirm");
  ASSERT_TRUE(window->waitFor("pinRow")) << window->shownNames();
  window->shot("settings-transfer-password");
  window->click("backButton");

  window->click("railItem1");
  ASSERT_TRUE(window->waitFor("emptyState/passwordCodeButton", "", 20s)) << window->shownNames();
  window->shot("find-device");
  window->click("emptyState/passwordCodeButton");
  ASSERT_TRUE(window->waitFor("copyButton")) << window->shownNames();
  // The line over the code stands beside the refresh icon, whole.
  EXPECT_TRUE(window->waitUntil(
      [&] { return apart(window->find("waitingText"), window->find("refreshButton")); }, 5s));
  expectHelpPicture("help_receive_password_code_pc", "codeCard");
  window->shot("send-password-code");
  back();
  window->click("emptyState/qrCodeButton");
  ASSERT_TRUE(window->waitFor("qrCode")) << window->shownNames();
  expectHelpPicture("help_receive_scan_code_pc", "codeCard");
  window->shot("send-qr-code");
  back();

  window->click("railItem0");
  ASSERT_TRUE(window->waitFor("passwordCodeOption")) << window->shownNames();
  window->click("passwordCodeOption");
  ASSERT_TRUE(window->waitFor("receiveButton")) << window->shownNames();
  expectHelpPicture("help_send_password_code_pc", "receiveButton");
  window->shot("receive-password-code");
  back();

  window->click("railItem2");
  ASSERT_TRUE(window->waitFor("codeButton")) << window->shownNames();
  window->click("codeButton");
  ASSERT_TRUE(window->waitFor("closeButton")) << window->shownNames();
  // Close stands under the middle of the code.
  const auto centre = [](const Control& c) { return c.x + c.width / 2; };
  EXPECT_NEAR(centre(window->find("closeButton")), centre(window->find("qrCode")), 2.0);
  window->shot("code-dialog");
  window->click("closeButton");
}

// The send and message tabs as a crowded LAN shows them: a long selection of long file names, and
// devices with long names announced by a host on the cable.
TEST_P(Screens, crowded_with_long_names_at_the_smallest_window) {
  testing::NamespacePair cable("s", "198.18.9.1", "198.18.9.2");
  ASSERT_TRUE(cable.ok) << "the two namespaces could not be made";
  testing::TempDir outbox{"kestrow-outbox"};
  std::vector<std::string> files;
  for (int i = 1; i <= 14; ++i) {
    const auto file =
        outbox.path() /
        ("Quarterly planning review with the regional partners, revised draft " + std::to_string(i) + ".pdf");
    testing::writeFile(file, std::string(40000 * i, 'k'));
    files.push_back(file.string());
  }
  const AnnouncementFlood::Options peers{
      .netns = cable.b,
      .interfaceAddress = "198.18.9.2",
      .devices = 6,
      .perSecond = 20,
      .aliases = {"Conference room projector, third floor east wing", "Margaret's work laptop (engineering)",
                  "客厅里的家庭媒体中心电脑（二楼书房旁边）",
                  "Build server rack four, continuous integration",
                  "Jonathan Alexander Whitfield-Montgomery's desktop", "设计部门共享的高性能图形工作站"}};
  ASSERT_TRUE(AnnouncementFlood::acceptFrom(cable.a));
  ASSERT_TRUE(AnnouncementFlood::prepare(peers));
  window = std::make_unique<KestrowWindow>(KestrowWindow::Options{
      .name = GetParam().name,
      .netns = cable.a,
      .preferences = {{"kestrow.ls_theme", GetParam().theme}, {"kestrow.ls_locale", GetParam().locale}},
      .arguments = files});
  window->start();
  if (window->waitFor("cancelButton", "", 3s)) window->click("cancelButton");
  window->click("railItem1");
  ASSERT_TRUE(window->waitFor("fileCount")) << window->shownNames();
  for (int round = 0; round < 3 && !window->waitFor("deviceTile5", "", 3s); ++round)
    AnnouncementFlood::send(peers);
  ASSERT_TRUE(window->waitFor("deviceTile5")) << window->shownNames();
  // The selection's size reads number first, as the selection page reads it: in Arabic its unit had
  // stood before it ("MB 4.0").
  window->settle();
  const auto size = window->drawn("totalSize");
  EXPECT_NE(size.find("4.0 MB"), std::string::npos) << size;
  window->shot("send-long-names");
  // Shared by link: a browser on the other host asks for the files and waits for the answer.
  window->click("shareLinkButton");
  ASSERT_TRUE(window->waitFor("addressCard0/addressUrl")) << window->shownNames();
  const auto url = window->text("addressCard0/addressUrl");
  auto browser = std::async(std::launch::async, [&] {
    return std::system(("ip netns exec " + cable.b + " curl -s --max-time 60 -o /dev/null -X POST " + url +
                        "/api/Zephrin/v2/prepare-download")
                           .c_str());
  });
  ASSERT_TRUE(window->waitFor("acceptRequestButton")) << window->shownNames();
  // The browser's name over its address, both at the start of the row: at its left, at its right in
  // Arabic (the name had stood at the far left, beside the buttons).
  const auto name = window->ink("requestName"), address = window->ink("requestAddress");
  EXPECT_TRUE(name.found && address.found) << window->shownNames();
  if (std::string(GetParam().locale) == "ar")
    EXPECT_NEAR(name.x + name.width, address.x + address.width, 2.0)
        << "the name ends at x " << name.x + name.width << ", the address at " << address.x + address.width;
  else
    EXPECT_NEAR(name.x, address.x, 2.0)
        << "the name starts at x " << name.x << ", the address at " << address.x;
  window->shot("web-share-request");
  // A screen reader reads the address to hand out, the page's texts and who asks, before Accept; the
  // address's QR code reads the address and the count of waiting requests.
  EXPECT_EQ(readerFaults({"pageTitle", "shareHint", "addressCard0/addressUrl", "requestsTitle", "requestName",
                          "requestAddress"}),
            std::vector<std::string>{});
  window->click("addressCard0/qrButton");
  ASSERT_TRUE(window->waitFor("pendingRequests")) << window->shownNames();
  EXPECT_EQ(readerFaults({"qrAddress", "pendingRequests"}), std::vector<std::string>{});
  window->key("Escape");
  ASSERT_TRUE(window->waitUntil([&] { return !window->shows("qrCode"); })) << window->shownNames();
  window->click("declineRequestButton");
  EXPECT_EQ(browser.get(), 0);
  back();
  window->click("railItem2");
  ASSERT_TRUE(window->waitFor("chatTile5")) << window->shownNames();
  window->click("chatTile0");
  std::this_thread::sleep_for(500ms);
  window->shot("chat-long-names");
  // The selection waits over the conversation, headed in the language's own words, on the lower grid,
  // and clear of the picker buttons, the input and Send.
  ASSERT_TRUE(window->waitFor("chatSelection/selectionPanel")) << window->shownNames();
  const auto table = Json::parse(testing::readFile(fs::path(KESTROW_MAKER_CONFIG_FILE).parent_path() /
                                                   "i18n" / (std::string(GetParam().locale) + ".json")));
  EXPECT_EQ(window->text("chatSelection/selectionTitle"),
            table["supplement"]["files_to_be_send"].get<std::string>());
  EXPECT_EQ(window->find("chatSelection/selectionGrid").height, 120);
  const auto panel = window->find("chatSelection/selectionPanel");
  EXPECT_GE(panel.x, window->find("conversation").x);
  for (const char* control : {"pickButton0", "messageInput", "sendButton"})
    EXPECT_TRUE(apart(panel, window->find(control))) << control;
  window->shot("chat-selection");
  EXPECT_EQ(readerFaults({"chatSelection/selectionTitle", "chatSelection/cell0/cellName",
                          "chatSelection/fileCount", "chatSelection/totalSize"}),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Looks, Screens,
                         ::testing::Values(Look{"Light", "light", "en"}, Look{"Dark", "dark", "en"},
                                           Look{"Arabic", "light", "ar"}, Look{"ArabicDark", "dark", "ar"},
                                           Look{"Chinese", "light", "zh-CN"},
                                           Look{"ChineseDark", "dark", "zh-CN"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrow::acceptance
