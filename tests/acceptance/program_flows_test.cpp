// The program around the transfers, used as a person uses it: opening a file with it while it runs,
// starting it where its folders cannot be written, renaming the device, switching the language.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/private_mounts.h"
#include "two_devices.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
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

TEST_F(TwoDevices, a_second_start_with_a_loop_of_links_adds_the_readable_files_and_names_the_loop) {
  writeFile(outbox / "a.txt", "a");
  writeFile(outbox / "b.txt", "b");
  fs::create_symlink(outbox / "loop-back", outbox / "loop");
  fs::create_symlink(outbox / "loop", outbox / "loop-back");
  startAlice();

  EXPECT_EQ(
      alice->runAgain({(outbox / "a.txt").string(), (outbox / "loop").string(), (outbox / "b.txt").string()}),
      0);
  EXPECT_TRUE(alice->waitFor("fileCount", "Files: 2")) << alice->shownNames();
  alice->shot("selection");
  // One warning line names the path that could not be read, and only that one.
  const auto namesTheLoop = [&] {
    std::istringstream lines(readFile(alice->log()));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("Could not add 1 of") != std::string::npos &&
          line.find((outbox / "loop").string()) != std::string::npos)
        return line.find("a.txt") == std::string::npos && line.find("b.txt") == std::string::npos;
    }
    return false;
  };
  EXPECT_TRUE(alice->waitUntil(namesTheLoop)) << "the log names the path that could not be read";
}

TEST_F(TwoDevices, a_data_folder_that_cannot_be_written_ends_on_the_error_screen_and_a_broken_queue_is_told) {
  struct Case {
    std::string name;
    std::function<bool(testing::PrivateMounts&, const fs::path& dataHome)> spoil;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a-file",
       [](testing::PrivateMounts&, const fs::path& dataHome) {
         writeFile(dataHome, "not a folder");
         return true;
       },
       "File exists"},
      {"read-only", [](testing::PrivateMounts& m, const fs::path& dataHome) { return m.readOnly(dataHome); },
       "Read-only file system"},
      {"full", [](testing::PrivateMounts& m, const fs::path& dataHome) { return m.full(dataHome); },
       "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alice = std::make_unique<KestrowWindow>(KestrowWindow::Options{.name = "Alice", .netns = cable->a});
    testing::PrivateMounts mounts;
    ASSERT_TRUE(mounts.ok) << "no mount namespace of its own (the test runs as root in its own namespace)";
    const auto dataHome = alice->home() / ".local" / "share";
    ASSERT_TRUE(c.spoil(mounts, dataHome));
    alice->launch();
    // The start-up error screen, with the folder and what is wrong with it, and no abort before it.
    ASSERT_TRUE(alice->waitFor("errorText")) << alice->shownNames();
    const auto text = alice->text("errorText");
    EXPECT_EQ(text.rfind("Kestrow ", 0), 0u) << text;
    EXPECT_NE(text.find("Error: "), std::string::npos) << text;
    EXPECT_NE(text.find(dataHome.string()), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    alice->shot("error-" + c.name);
    alice->stop();
    EXPECT_EQ(alice->exitCode(), 0) << testing::readFile(alice->home() / "output.txt");
  }

  // Only the queue of opened files cannot be used: the program goes on without it and says so.
  writeFile(outbox / "opened.txt", "opened");
  alice = std::make_unique<KestrowWindow>(KestrowWindow::Options{
      .name = "Alice", .netns = cable->a, .arguments = {(outbox / "opened.txt").string()}});
  fs::create_directories(alice->home() / ".local/share/kestrow/com.corvane.brantel.groupshare.json");
  alice->start();
  const auto toast = alice->waitForToast();
  EXPECT_NE(toast.find("Files opened with Kestrow cannot be added"), std::string::npos) << toast;
  EXPECT_NE(toast.find("com.corvane.brantel.groupshare.json"), std::string::npos) << toast;
  alice->shot("queue-told");
  alice->stop();
  EXPECT_EQ(alice->exitCode(), 0);
}

TEST_F(TwoDevices, start_at_log_in_from_an_older_store_becomes_the_autostart_entry_once_it_can_be_written) {
  alice = std::make_unique<KestrowWindow>(
      KestrowWindow::Options{.name = "Alice",
                             .netns = cable->a,
                             .preferences = {{"kestrow.ls_version", 3},
                                             {"kestrow.ls_launch_at_startup", true},
                                             {"kestrow.ls_auto_start_launch_minimized", true}}});
  const auto autostart = alice->home() / ".config" / "autostart";
  const auto appId = Json::parse(readFile(KESTROW_MAKER_CONFIG_FILE)).at("packageName").get<std::string>();
  const auto entry = autostart / (appId + ".desktop");
  const auto stored = [&] {
    return Json::parse(readFile(alice->home() / ".config" / "kestrow" / "preferences.json"));
  };
  {
    // The entry cannot be written: the choice stays stored for the next start.
    testing::PrivateMounts mounts;
    ASSERT_TRUE(mounts.ok && mounts.readOnly(autostart));
    alice->start();
    alice->stop();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(stored().value("kestrow.ls_launch_at_startup", false), true) << stored().dump();
    EXPECT_EQ(stored().value("kestrow.ls_auto_start_launch_minimized", false), true) << stored().dump();
    EXPECT_NE(readFile(alice->log()).find("Could enable auto start"), std::string::npos);
  }

  alice->start();
  const auto program = fs::read_symlink("/proc/" + std::to_string(alice->pid()) + "/exe");
  alice->stop();
  const auto text = readFile(entry);
  EXPECT_NE(text.find("\nExec=" + program.string() + " --hidden\n"), std::string::npos) << text;
  EXPECT_FALSE(stored().contains("kestrow.ls_launch_at_startup")) << stored().dump();
  EXPECT_FALSE(stored().contains("kestrow.ls_auto_start_launch_minimized")) << stored().dump();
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

// "share it with them >" on the receive tab, on the send tab without devices and on the pairing pages
// puts the download page of the program's configuration on the clipboard, whatever page it is pressed
// on.
TEST_F(TwoDevices, every_share_link_copies_the_configured_download_page) {
  const auto downloadPage =
      Json::parse(testing::readFile(KESTROW_MAKER_CONFIG_FILE)).at("downloadPage").get<std::string>();
  startAlice();
  struct Place {
    std::string name;
    std::function<void()> open;
    std::string text;  // the text that carries the link
  };
  const std::vector<Place> places{
      {"receive tab", [&] { openRail(*alice, Rail::receive); }, "shareLink"},
      {"send tab without devices", [&] { openRail(*alice, Rail::send); }, "emptyState/shareLink"},
      {"password code page",
       [&] {
         openRail(*alice, Rail::send);
         alice->click("moreButton");
         ASSERT_TRUE(alice->waitFor("passwordCodeItem")) << alice->shownNames();
         alice->click("passwordCodeItem");
       },
       "stepInstall"},
      {"code entry page",
       [&] {
         alice->click("backButton");
         openRail(*alice, Rail::receive);
         ASSERT_TRUE(alice->waitFor("passwordCodeOption")) << alice->shownNames();
         alice->click("passwordCodeOption");
       },
       "stepInstall"},
  };
  for (const auto& place : places) {
    alice->copyElsewhere("something copied before");
    place.open();
    ASSERT_FALSE(HasFatalFailure()) << place.name;
    ASSERT_TRUE(alice->waitFor(place.text)) << place.name << alice->shownNames();
    alice->clickLink(place.text, "share");
    ASSERT_TRUE(alice->waitFor("shareDialog")) << place.name << alice->shownNames();
    EXPECT_EQ(alice->clipboard(), downloadPage) << place.name;
    alice->shot("shared");
    alice->click("shareDialog/confirmButton");
    ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("shareDialog"); })) << place.name;
  }
}

TEST_F(TwoDevices, every_control_on_the_main_screens_has_a_name_a_screen_reader_can_say) {
  writeFile(outbox / "notes.txt", "for the selection");
  startAlice({(outbox / "notes.txt").string()});
  ASSERT_TRUE(alice->waitFor("fileCount", "Files: 1")) << alice->shownNames();
  // Each tab with a control it always shows, to know it is the one on screen.
  const std::vector<std::pair<Rail, std::string>> tabs{{Rail::receive, "infoButton"},
                                                       {Rail::send, "scanButton"},
                                                       {Rail::chat, "codeButton"},
                                                       {Rail::history, "emptyHistory"}};
  for (const auto& [rail, shown] : tabs) {
    openRail(*alice, rail);
    ASSERT_TRUE(alice->waitFor(shown)) << alice->shownNames();
    EXPECT_EQ(alice->unnamedControls(), std::vector<std::string>{}) << "on the tab with " << shown;
  }
  alice->click("settingsButton");
  ASSERT_TRUE(alice->waitFor("settingsList")) << alice->shownNames();
  EXPECT_EQ(alice->unnamedControls(), std::vector<std::string>{}) << "settings";
  alice->shot("settings");

  // With the server stopped, each QR code lies under the words that it is offline: a screen reader
  // reads them too, on the send tab's page and in the chat tab's dialog.
  alice->reveal("settingsList", "stopButton");
  alice->click("stopButton");
  ASSERT_TRUE(alice->waitFor("serverHeading", "Server (Offline)")) << alice->text("serverHeading");
  alice->click("backButton");
  ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("settingsList"); })) << alice->shownNames();
  openRail(*alice, Rail::send);
  ASSERT_TRUE(alice->waitFor("moreButton")) << alice->shownNames();
  alice->click("moreButton");
  ASSERT_TRUE(alice->waitFor("qrCodeItem")) << alice->shownNames();
  alice->click("qrCodeItem");
  ASSERT_TRUE(alice->waitFor("offlineCover")) << alice->shownNames();
  alice->settle();
  EXPECT_EQ(alice->readerFaults({"The device is offline"}), std::vector<std::string>{});
  alice->shot("qr-code-offline");
  alice->click("backButton");
  ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("offlineCover"); })) << alice->shownNames();
  openRail(*alice, Rail::chat);
  ASSERT_TRUE(alice->waitFor("codeButton")) << alice->shownNames();
  alice->click("codeButton");
  ASSERT_TRUE(alice->waitFor("offlineCover")) << alice->shownNames();
  alice->settle();
  EXPECT_EQ(alice->readerFaults({"The device is offline"}), std::vector<std::string>{});
  alice->shot("code-dialog-offline");
}

// True when every digit of `text` stands inside an isolated run (U+2066/U+2068 .. U+2069), which keeps
// numbers and sizes in their order inside right-to-left text.
bool digitsOnlyInIsolates(const std::string& text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\u2066") == 0 || text.compare(i, 3, "\u2068") == 0) ++depth;
    if (text.compare(i, 3, "\u2069") == 0 && depth > 0) --depth;
    if (std::isdigit(static_cast<unsigned char>(text[i])) && depth == 0) return false;
  }
  return true;
}

TEST_F(TwoDevices, arabic_mirrors_the_window) {
  startAlice();
  const auto railBefore = alice->find("railItem0");
  ASSERT_LT(railBefore.x, 540);
  ASSERT_NO_FATAL_FAILURE(chooseLanguage(*alice, "العربية"));

  // The rail moves to the right-hand side; its labels are Arabic.
  EXPECT_TRUE(alice->waitUntil([&] { return alice->find("railItem0").x > 540; })) << alice->shownNames();
  EXPECT_TRUE(alice->waitFor("railItem0/railLabel", "استقبال")) << alice->text("railItem0/railLabel");
  // The receive tab was built in English and reads Arabic now, without being built again.
  alice->click("infoButton");
  EXPECT_TRUE(alice->waitFor("detailsCard/detailAliasLabel", "الاسم المستعار:"))
      << alice->text("detailsCard/detailAliasLabel");
  alice->shot("mirrored");
}

// `text` with each run of spaces one space, as a person reads it.
std::string words(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The lines Arabic lacks are English, each put together from several texts (the share link, a
// coloured or bold run): read on the screen from left to right, each reads in its own order. With
// each text a run of its own, the right-to-left line set them from right to left: "share it with them
// >1.If the other party has not yet installed [Kestrow],". The send tab's help line under the devices
// found, which Persian lacks too, had its question and its link set as two pieces of a row that
// mirrored itself by its text's direction: "Click me> Can't find the device?".
TEST_F(TwoDevices, arabic_pages_show_their_english_lines_in_reading_order_with_links_and_bold_runs) {
  startAlice();
  ASSERT_NO_FATAL_FAILURE(chooseLanguage(*alice, "العربية"));
  const std::string install = "1.If the other party has not yet installed [Kestrow], share it with them >";
  const std::string network =
      "2.Ensure that this device and the other device are connected to the same WiFi network";
  struct Screen {
    std::string name;
    std::vector<std::string> clicks;  // from the home page; a page pushed is left by its back button
    std::vector<std::pair<std::string, std::string>> lines;  // control, what it reads
    std::vector<std::string> plain = {};                     // controls showing a plain text
  };
  const std::vector<Screen> screens{
      {"receive tab",
       {"railItem0"},
       {{"shareLink", install},
        {"stepNetwork", network},
        {"stepAction", "3.Please inform the other party of the local nickname to start the file transfer"}}},
      {"receive by password code",
       {"railItem0", "passwordCodeOption"},
       {{"stepInstall", install},
        {"stepNetwork", network},
        {"stepAction", "3.Please enter the sender's password code to receive the file"}}},
      {"find the device",
       {"railItem1"},
       {{"emptyState/shareLink", "Has the other party not installed it? Share it with friends>"},
        {"emptyState/step2/stepText",
         "Please ensure that this device and the receiving device are connected to the same WiFi network."}}},
      {"send by password code",
       {"railItem1", "emptyState/passwordCodeButton"},
       {{"stepInstall", install},
        {"stepNetwork", network},
        {"stepAction", "3.Please show the following password code to the other party to receive the file"}},
       {"pageTitle", "waitingText", "codeText"}},
      {"send by QR code",
       {"railItem1", "emptyState/qrCodeButton"},
       {{"stepInstall", install},
        {"stepNetwork", network},
        {"stepAction", "3.Please display the QR code below to receive the file"}}},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    for (const auto& control : screen.clicks) alice->click(control);
    ASSERT_TRUE(alice->waitFor(screen.lines.front().first)) << alice->shownNames();
    alice->settle();
    for (const auto& [control, reads] : screen.lines)
      EXPECT_EQ(words(alice->drawn(control)), reads) << control;
    // A screen reader reads the page's lines and texts, without the marks that lay them out.
    std::vector<std::string> texts;
    for (const auto& control : screen.plain) {
      texts.push_back(alice->text(control));
      EXPECT_NE(texts.back(), "") << control;
    }
    EXPECT_EQ(alice->readerFaults(texts), std::vector<std::string>{});
    alice->shot(screen.name);
    if (screen.clicks.size() > 1) {
      alice->click("backButton");
      ASSERT_TRUE(alice->waitFor("railItem0")) << alice->shownNames();
    }
  }

  // Bob comes on the cable, his program in Persian: each send tab lists the other device and, under
  // it, the help line, which starts where the tile does, as in English: at the right.
  bob = std::make_unique<KestrowWindow>(
      KestrowWindow::Options{.name = "Bob", .netns = cable->b, .preferences = {{"kestrow.ls_locale", "fa"}}});
  bob->start();
  for (auto* window : {alice.get(), bob.get()}) {
    SCOPED_TRACE(window->name());
    openRail(*window, Rail::send);
    ASSERT_TRUE(window->waitFor("deviceTile0", "", 30s)) << window->shownNames();
    window->settle();
    EXPECT_EQ(words(window->drawn("helpLine")), "Can't find the device? Click me>");
    const auto line = window->ink("helpLine"), tile = window->find("deviceTile0");
    EXPECT_NEAR(line.x + line.width, tile.x + tile.width, 3.0)
        << "the line ends at x " << line.x + line.width << ", the tile at " << tile.x + tile.width;
    // A screen reader reads its link without the marks that lay the line out, where the line shows it.
    EXPECT_EQ(window->readerFaults(), std::vector<std::string>{});
    window->shot("send tab help");
  }
}

// Arabic, the transfer password on: its row shows the password ("****", or its digits) where the
// page's other rows show their text, at the right, and not at the left beside the row's arrow.
TEST_F(TwoDevices, arabic_settings_show_the_transfer_password_where_the_mirrored_rows_show_their_text) {
  startAlice();
  ASSERT_NO_FATAL_FAILURE(chooseLanguage(*alice, "العربية"));
  ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("settingsList"); })) << alice->shownNames();
  clickInSettings(*alice, "openPinSwitch");
  ASSERT_TRUE(alice->waitFor("pinDialog")) << alice->shownNames();
  alice->click("pinDialog/pinField");
  alice->type("4321");
  alice->click("pinDialog/pinConfirm");
  ASSERT_TRUE(alice->waitFor("pinRow")) << alice->shownNames();
  alice->reveal("settingsList", "quickSaveRow");
  // Hidden, then shown by the eye.
  for (const std::string shows : {"****", "4321"}) {
    SCOPED_TRACE(shows);
    if (shows != "****") alice->click("pinRow/eyeButton");
    ASSERT_TRUE(alice->waitUntil([&] { return alice->drawn("pinRow/rowText") == shows; }))
        << alice->drawn("pinRow/rowText");
    const auto password = alice->ink("pinRow/rowText");
    const auto quickSave = alice->ink("quickSaveRow/rowText");
    ASSERT_TRUE(password.found && quickSave.found);
    EXPECT_NEAR(password.x + password.width, quickSave.x + quickSave.width, 2.0)
        << "the password ends at x " << password.x + password.width << ", the quick save row's text at "
        << quickSave.x + quickSave.width;
    alice->shot("transfer-password");
  }
}

TEST_F(TwoDevices, arabic_progress_page_keeps_sizes_as_left_to_right_runs) {
  const auto bytes = pattern(300'000, 6);
  writeFile(outbox / "photo.jpg", bytes);
  start({(outbox / "photo.jpg").string()}, {{"kestrow.ls_quick_save", true}});
  ASSERT_NO_FATAL_FAILURE(chooseLanguage(*alice, "العربية"));

  sendToBob();
  ASSERT_TRUE(alice->waitUntil([&] { return alice->find("sizeLine").visible; })) << alice->shownNames();
  EXPECT_TRUE(bob->waitUntil([&] { return testing::readFile(bob->documents() / "photo.jpg") == bytes; }));
  const std::string size = alice->text("sizeLine");
  EXPECT_EQ(size.rfind("الحجم: ", 0), 0u) << size;
  EXPECT_NE(size.find("KB"), std::string::npos) << size;
  EXPECT_TRUE(digitsOnlyInIsolates(size)) << size;
  // The photo's bytes are no picture: its row shows the picture type's icon, and the page stays.
  EXPECT_TRUE(alice->shows("fileRow0/thumbnailIcon"));
  EXPECT_FALSE(alice->shows("fileRow0/thumbnailPicture"));
  alice->shot("progress");
}

}  // namespace
}  // namespace kestrow::acceptance
