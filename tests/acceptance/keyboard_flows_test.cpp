// The program from the keyboard and with a screen reader: every page the rail leads to, and their
// dialogs, are used without a mouse. Tab reaches every control a mouse can press, shows it in the
// window when it gets there with its focus mark shown, Enter and Space press it, and so does a screen
// reader's Press; each control and dialog has a name, and what is read carries no markup.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "two_devices.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using testing::writeFile;

class KeyboardFlows : public TwoDevices {
 protected:
  // Back to the home page the way a person on the keyboard goes back: Escape closes the dialog or
  // menu that has the focus, then the page over the home page.
  void goHome(KestrowWindow& window) {
    const auto atHome = [&] {
      return window.shows("railItem0") && !window.shows("pageLayer") && !window.focusInPopup();
    };
    for (int press = 0; press < 8; ++press) {
      window.settle();
      if (atHome()) return;
      window.key("Escape");
      // A page may take a moment to let go (a web share stops its server first).
      window.waitUntil(atHome, 2s);
    }
    FAIL() << "never back on the home page:" << window.shownNames();
  }

  // Alice finds Bob, opens his chat and writes to him.
  void aliceWritesToBob() {
    openRail(*alice, Rail::send);
    ASSERT_TRUE(alice->waitFor("deviceTile0/deviceName", "Bob", 30s)) << alice->shownNames();
    openRail(*alice, Rail::chat);
    ASSERT_TRUE(alice->waitFor("refreshButton")) << alice->shownNames();
    ASSERT_TRUE(alice->waitUntil([&] {
      if (alice->text("chatTile0/alias") == "Bob") return true;
      alice->click("refreshButton");
      return alice->waitFor("chatTile0/alias", "Bob", 5s);
    })) << alice->shownNames();
    alice->click("chatTile0");
    ASSERT_TRUE(alice->waitFor("chatTitle", "Bob")) << alice->shownNames();
    alice->click("messageInput");
    alice->type("See you at eight");
    alice->click("sendButton");
    ASSERT_TRUE(alice->waitFor("message0/messageText", "See you at eight")) << alice->shownNames();
  }
};

// One step towards a screen: Tab to the control and a key that presses it (Enter, Space or the
// keypad's Enter), or the key the step names; in Alice's window unless it is Bob's step.
struct Step {
  const char* control;
  const char* key = nullptr;
  bool bobs = false;
};

// A screen of the program and the steps that open it from Alice's home page.
struct Screen {
  const char* name;
  std::vector<Step> steps;
  // Shown once the screen is up.
  const char* shows;
  // The screen is Bob's, opened by Alice's steps.
  bool bobs = false;
  // Opened once, with Enter: opening it changes what a second opening would find (a selection
  // cleared, a file sent).
  bool once = false;
  // A control whose text a screen reader must be able to read there.
  const char* reads = nullptr;
  // How a screen opened once is opened: the Return key, or a screen reader's Press.
  const char* onceBy = "Return";
};

// The screen as a screen reader reads it, through the accessible interfaces Qt hands the desktop:
// nothing hidden is told as shown, every control, page, dialog and menu has a name, and the text the
// screen names is read.
void readsAsShown(KestrowWindow& window, const Screen& screen) {
  std::vector<std::string> texts;
  if (screen.reads) {
    texts.push_back(window.text(screen.reads));
    EXPECT_NE(texts.back(), "") << screen.reads << " shows no text";
  }
  EXPECT_EQ(window.readerFaults(texts), std::vector<std::string>{});
}

TEST_F(KeyboardFlows, tab_reaches_shows_and_names_every_control_of_every_page_and_dialog) {
  // What a person has after a while: files received before (two pictures among them), a chat with
  // the other device, a file chosen to send.
  writeFile(outbox / "notes.txt", "for the selection");
  Json history = Json::array();
  const auto received = [&](const std::string& name, const std::string& type, const std::string& bytes,
                            const std::string& time) {
    const auto path = outbox / "received" / name;
    writeFile(path, bytes);
    const Json entry{{"id", name},
                     {"fileName", name},
                     {"fileType", type},
                     {"path", path.string()},
                     {"savedToGallery", false},
                     {"isMessage", false},
                     {"fileSize", bytes.size()},
                     {"senderAlias", "Bob"},
                     {"timestamp", time}};
    history.push_back(entry.dump());
  };
  // One pixel.
  const std::string png(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
      "\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xa8\xaf\xbf"
      "\x06\x00\x03\x55\x01\xd5\x3a\x32\x90\xca\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      69);
  // Newest first, as the history keeps them.
  received("lighthouse.png", "image", png, "2024-01-04T03:04:05.000Z");
  received("harbour.png", "image", png, "2024-01-03T03:04:05.000Z");
  received("minutes.txt", "text", "the minutes", "2024-01-02T03:04:05.000Z");
  alice = std::make_unique<KestrowWindow>(KestrowWindow::Options{
      .name = "Alice", .netns = cable->a, .preferences = {{"kestrow.ls_receive_history", history}}});
  bob = std::make_unique<KestrowWindow>(KestrowWindow::Options{.name = "Bob", .netns = cable->b});
  alice->start();
  bob->start();
  ASSERT_NO_FATAL_FAILURE(aliceWritesToBob());
  EXPECT_EQ(alice->runAgain({(outbox / "notes.txt").string()}), 0);
  ASSERT_TRUE(alice->waitFor("fileCount", "Files: 1")) << alice->shownNames();

  // A button clicked with the mouse keeps the focus without a mark: Enter typed afterwards presses
  // nothing, not the QR code button of a web share that a click opened and Escape then closed. Reached
  // by Tab instead, the button is marked again when its dialog closes, and Enter presses it.
  {
    SCOPED_TRACE("clicked buttons then Enter");
    ASSERT_NO_FATAL_FAILURE(goHome(*alice));
    alice->click("railItem1");
    ASSERT_TRUE(alice->waitFor("shareLinkButton")) << alice->shownNames();
    alice->click("shareLinkButton");
    ASSERT_TRUE(alice->waitFor("addressCard0/qrButton")) << alice->shownNames();
    // Escape closes the QR code; true once it is gone.
    const auto closeQrCode = [&] {
      alice->key("Escape");
      const bool closed = alice->waitUntil([&] { return !alice->shows("qrCode"); });
      alice->settle();
      return closed;
    };
    alice->click("addressCard0/qrButton");
    ASSERT_TRUE(alice->waitFor("qrCode")) << alice->shownNames();
    ASSERT_TRUE(closeQrCode()) << alice->shownNames();
    EXPECT_FALSE(alice->focusMarked()) << alice->focusPath();
    alice->key("Return");
    alice->key("Enter");
    alice->settle();
    EXPECT_FALSE(alice->shows("qrCode")) << "Enter opened the QR code again";
    // The same button reached by Tab and pressed by Enter gets its mark back when Escape closes the
    // dialog, and Enter opens it again.
    ASSERT_TRUE(alice->tabTo("addressCard0/qrButton")) << alice->focusPath();
    alice->key("Return");
    ASSERT_TRUE(alice->waitFor("qrCode")) << alice->shownNames();
    ASSERT_TRUE(closeQrCode()) << alice->shownNames();
    EXPECT_TRUE(alice->focusMarked()) << alice->focusPath();
    EXPECT_TRUE(alice->focusPath().ends_with("addressCard0/qrButton")) << alice->focusPath();
    alice->key("Return");
    EXPECT_TRUE(alice->waitFor("qrCode")) << "Enter on the marked button the dialog closed back to";
    ASSERT_TRUE(closeQrCode()) << alice->shownNames();
    ASSERT_NO_FATAL_FAILURE(goHome(*alice));
  }

  const std::vector<Screen> screens{
      {"receive tab", {{"railItem0"}}, "infoButton"},
      {"receive tab with its details", {{"railItem0"}, {"infoButton"}}, "detailsCard"},
      {"password code to receive", {{"railItem0"}, {"passwordCodeOption"}}, "receiveButton"},
      {"send tab with a selection and a device", {{"railItem1"}}, "deviceTile0"},
      {"help to find a device", {{"railItem1"}, {"helpButton"}}, "closeMark"},
      {"send tab's menu", {{"railItem1"}, {"moreButton"}}, "qrCodeItem"},
      {"QR code to send", {{"railItem1"}, {"moreButton"}, {"qrCodeItem"}}, "codeCard"},
      {"password code to send",
       {{"railItem1"}, {"moreButton"}, {"passwordCodeItem"}},
       "codeText",
       false,
       false,
       "codeText"},
      {"selected files", {{"railItem1"}, {"editButton"}}, "selectedFiles"},
      {"adding files", {{"railItem1"}, {"addButton"}}, "option0"},
      {"web share", {{"railItem1"}, {"shareLinkButton"}}, "autoAcceptSwitch"},
      {"a share link's QR code", {{"railItem1"}, {"shareLinkButton"}, {"addressCard0/qrButton"}}, "qrCode"},
      {"sending to a device", {{"railItem1"}, {"deviceTile0"}}, "sendPageButton"},
      {"an offer from a device", {{"railItem1"}, {"deviceTile0"}}, "acceptButton", true},
      {"chat tab", {{"railItem2"}}, "codeButton"},
      {"this device's code", {{"railItem2"}, {"codeButton"}}, "closeButton"},
      {"chat's menu", {{"railItem2"}, {"conversation/moreButton"}}, "reportItem"},
      {"reporting a chat", {{"railItem2"}, {"conversation/moreButton"}, {"reportItem"}}, "reportButton"},
      {"deleting a chat", {{"railItem2"}, {"chatTile0", "Delete"}}, "question"},
      {"history tab", {{"railItem3"}}, "historyRow0"},
      {"deleting a record", {{"railItem3"}, {"historyRow0/deleteButton"}}, "deleteFilesBox"},
      {"deleting all records", {{"railItem3"}, {"deleteAllButton"}}, "deleteFilesBox"},
      {"a record's details", {{"railItem3"}, {"historyRow0/infoButton"}}, "fileInfoLabel0"},
      {"received pictures", {{"railItem3"}, {"historyRow0"}}, "pager"},
      {"clearing the selection", {{"railItem1"}, {"clearButton"}}, "dialogMessage"},
      {"record picker with a record chosen",
       {{"railItem1"}, {"clearButton"}, {"deleteButton"}, {"pickerTile2"}, {"recordRow0"}},
       "confirmButton",
       false,
       true},
      {"send tab with nothing selected", {{"railItem1"}}, "pickerTile0"},
      // A transfer empties the selection: it comes last of the send tab's screens. Its steps are a
      // screen reader's: Bob accepts with the Press of his reader.
      {"a file sent",
       {{"railItem1"},
        {"pickerTile2"},
        {"recordRow0"},
        {"confirmButton"},
        {"deviceTile0"},
        {"acceptButton", nullptr, true}},
       "fileRow0",
       false,
       true,
       nullptr,
       "Press"},
      {"a file received", {}, "fileRow0", true},
      {"settings", {{"settingsButton"}}, "settingsList"},
      {"language page", {{"settingsButton"}, {"languageRow"}}, "languageList"},
      {"about page", {{"settingsButton"}, {"aboutRow"}}, "versionLine"},
      {"device name dialog", {{"settingsButton"}, {"aliasRow"}}, "aliasField"},
      {"receive PIN dialog", {{"settingsButton"}, {"openPinSwitch"}}, "pinField"},
      {"log-in page", {{"settingsButton"}, {"loginButton"}}, "phoneField"},
      {"WeChat log-in page", {{"settingsButton"}, {"loginButton"}, {"otherLoginLink"}}, "wechatButton"},
      {"consent sheet",
       {{"settingsButton"}, {"loginButton"}, {"otherLoginLink"}, {"wechatButton"}},
       "confirmButton"},
  };
  // Opened by a screen reader's Press on each control on the way as well: plain buttons (Help, More and
  // its QR Code, Share via link and a link's QR Code), and the back arrow of the pages they open.
  const std::set<std::string> pressedByReader = {"password code to receive", "help to find a device",
                                                 "QR code to send", "a share link's QR code"};
  // Each screen is opened from the home page by the keyboard alone, with Enter, with Space and with
  // the keypad's Enter pressing each control on the way, and some by a screen reader's Press; one that
  // cannot be opened is a failure, and the next ones are still looked at.
  const auto open = [&](const Screen& screen, const std::string& press) {
    for (const auto& step : screen.steps) {
      auto& window = step.bobs ? *bob : *alice;
      if (!window.waitFor(step.control)) {
        ADD_FAILURE() << step.control << " is not shown:" << window.shownNames();
        return false;
      }
      if (press == "Press" && !step.key) {
        window.pressForReader(step.control);
        continue;
      }
      if (!window.tabTo(step.control)) {
        ADD_FAILURE() << "Tab never reaches " << step.control << ", it stops at " << window.focusPath();
        return false;
      }
      window.key(step.key ? step.key : press);
    }
    auto& window = screen.bobs ? *bob : *alice;
    if (window.waitFor(screen.shows)) return true;
    ADD_FAILURE() << window.shownNames();
    return false;
  };
  for (const auto& screen : screens) {
    auto presses = screen.once ? std::vector<std::string>{screen.onceBy}
                               : std::vector<std::string>{"Return", "Space", "Enter"};
    if (!screen.once && pressedByReader.contains(screen.name)) presses.push_back("Press");
    for (const auto& press : presses) {
      SCOPED_TRACE(std::string(screen.name) + ", opened with " + press);
      ASSERT_NO_FATAL_FAILURE(goHome(*alice));
      if (!open(screen, press)) break;
      auto& shown = screen.bobs ? *bob : *alice;
      // Looked at once: the screen is the same whichever key opened it.
      if (press == presses.front()) {
        shown.shot(screen.name);
        EXPECT_EQ(shown.keyboardFaults(), std::vector<std::string>{});
        readsAsShown(shown, screen);
        // Its text buttons are the application's, not the style's grey capitals beside them.
        EXPECT_EQ(shown.plainButtons(), std::vector<std::string>{});
      }
      // A page's back arrow pressed by the reader leaves it (a dialog's page stays under it).
      if (press == "Press" && !screen.bobs && shown.shows("backButton") && !shown.focusInPopup()) {
        shown.pressForReader("backButton");
        EXPECT_TRUE(shown.waitUntil([&] { return !shown.shows(screen.shows); }, 5s))
            << "the reader's Press on the back arrow left nothing:" << shown.shownNames();
      }
    }
  }

  // A tab changed from the keyboard takes the focus into what it shows, marked (the chat tab's field
  // on the chat tab), and the next Tab goes on inside it; after a click on the rail the next Tab goes
  // into the tab shown too, not back to the rail's top.
  const auto inTab = [&](int tab) {
    return ("/" + alice->focusPath() + "/").find("/tab" + std::to_string(tab) + "/") != std::string::npos;
  };
  ASSERT_NO_FATAL_FAILURE(goHome(*alice));
  for (const int tab : {0, 1, 2, 3}) {
    const auto rail = "railItem" + std::to_string(tab);
    SCOPED_TRACE(rail + " with Enter");
    ASSERT_TRUE(alice->tabTo(rail)) << alice->focusPath();
    alice->key("Return");
    EXPECT_TRUE(alice->waitUntil([&] { return inTab(tab) && alice->focusMarked(); }, 5s))
        << alice->focusPath();
    alice->key("Tab");
    EXPECT_TRUE(inTab(tab)) << alice->focusPath();
  }
  for (const int tab : {1, 3, 0, 2}) {
    const auto rail = "railItem" + std::to_string(tab);
    SCOPED_TRACE(rail + " clicked");
    alice->click(rail);
    ASSERT_TRUE(alice->waitUntil([&] { return alice->shows("tab" + std::to_string(tab)); }, 5s));
    alice->settle();
    alice->key("Tab");
    EXPECT_TRUE(inTab(tab)) << alice->focusPath();
  }

  // A record deleted from its dialog: the focus goes on to a row shown, and Tab stops on no control
  // of the row that went, then or when the tab is shown again.
  {
    SCOPED_TRACE("a record deleted");
    ASSERT_TRUE(alice->tabTo("railItem3")) << alice->focusPath();
    alice->key("Return");
    ASSERT_TRUE(alice->waitFor("historyRow1")) << alice->shownNames();
    ASSERT_TRUE(alice->tabTo("historyRow0/deleteButton")) << alice->focusPath();
    alice->key("Return");
    ASSERT_TRUE(alice->waitFor("deleteFilesBox")) << alice->shownNames();
    ASSERT_TRUE(alice->tabTo("deleteButton")) << alice->focusPath();
    alice->key("Return");
    ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("deleteFilesBox") && !alice->focusInPopup(); }))
        << alice->shownNames();
    alice->settle();
    alice->shot("a record deleted");
    EXPECT_TRUE(alice->focusShown()) << alice->focusPath();
    EXPECT_TRUE(inTab(3)) << alice->focusPath();
    EXPECT_EQ(alice->keyboardFaults(), std::vector<std::string>{});
    alice->click("railItem1");
    ASSERT_TRUE(alice->tabTo("railItem3")) << alice->focusPath();
    alice->key("Return");
    alice->settle();
    EXPECT_TRUE(alice->focusShown()) << alice->focusPath();
    EXPECT_EQ(alice->keyboardFaults(), std::vector<std::string>{});
  }
}

TEST_F(KeyboardFlows, without_a_mouse_a_person_chooses_the_language_and_renames_the_device) {
  startAlice();
  ASSERT_TRUE(alice->tabTo("settingsButton")) << alice->focused();
  alice->key("Return");
  ASSERT_TRUE(alice->waitFor("settingsList")) << alice->shownNames();

  // The language row opens the language page; Space chooses a language there.
  ASSERT_TRUE(alice->tabTo("languageRow")) << alice->focused();
  alice->key("Return");
  ASSERT_TRUE(alice->waitFor("languageList")) << alice->shownNames();
  std::string deutsch;
  for (int i = 0; i < 40 && deutsch.empty(); ++i)
    if (alice->text("languageRow" + std::to_string(i) + "/languageName") == "Deutsch")
      deutsch = "languageRow" + std::to_string(i);
  ASSERT_FALSE(deutsch.empty()) << alice->shownNames();
  ASSERT_TRUE(alice->tabTo(deutsch)) << alice->focused();
  alice->shot("language-focused");
  alice->key("Space");
  EXPECT_TRUE(alice->waitFor(deutsch + "/check")) << alice->shownNames();
  // The chosen row keeps the focus, its mark shown: the next Tab goes on from it.
  alice->settle();
  EXPECT_EQ(alice->focused(), deutsch) << alice->focusPath();
  EXPECT_TRUE(alice->shows(deutsch + "/focusMark")) << alice->shownNames();

  // Languages below the list's first screen, chosen from the keyboard, keep the focus as well: the
  // list stays where it was, the row in view with its mark.
  for (const std::string language : {"فارسی", "עברית"}) {
    SCOPED_TRACE(language);
    std::string row;
    for (int i = 0; i < 80 && row.empty(); ++i) {
      const auto name = "languageRow" + std::to_string(i);
      if (!alice->tabTo(name)) break;
      if (alice->text(name + "/languageName") == language) row = name;
    }
    ASSERT_FALSE(row.empty()) << alice->shownNames();
    alice->key("Space");
    EXPECT_TRUE(alice->waitFor(row + "/check")) << alice->shownNames();
    alice->settle();
    EXPECT_EQ(alice->focused(), row) << alice->focusPath();
    EXPECT_TRUE(alice->shows(row + "/focusMark")) << alice->shownNames();
    const auto chosen = alice->find(row);
    const auto list = alice->find("languageList");
    EXPECT_TRUE(chosen.y >= list.y && chosen.y + chosen.height <= list.y + list.height + 1)
        << row << " at " << chosen.y << ", the list from " << list.y << " to " << list.y + list.height;
    alice->shot("language-kept-" + row);
  }
  ASSERT_TRUE(alice->tabTo(deutsch)) << alice->focused();
  alice->key("Return");
  EXPECT_TRUE(alice->waitFor(deutsch + "/check")) << alice->shownNames();
  alice->key("Escape");
  ASSERT_TRUE(alice->waitFor("languageValue", "Deutsch")) << alice->shownNames();

  // The device name row opens its dialog; the new name is typed and Enter confirms it.
  ASSERT_TRUE(alice->tabTo("aliasRow")) << alice->focused();
  alice->key("Space");
  ASSERT_TRUE(alice->waitFor("aliasField")) << alice->shownNames();
  alice->key("Ctrl+A");
  alice->type("Robert\n");
  EXPECT_TRUE(alice->waitFor("aliasValue", "Robert")) << alice->shownNames();
  alice->shot("renamed");
}

}  // namespace
}  // namespace kestrow::acceptance
