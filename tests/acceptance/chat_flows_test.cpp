// Talking between two people in the chat tab: Alice picks Bob among her chats and writes to him;
// Bob sees the unread badge on his rail and the text in Alice's chat. Each flow checks both screens.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "two_devices.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::writeFile;

// The row of the chat tab's device list that shows `alias`; empty when none does within `limit`.
std::string chatTileOf(KestrowWindow& window, const std::string& alias,
                       std::chrono::milliseconds limit = 20s) {
  std::string tile;
  window.waitUntil(
      [&] {
        for (int i = 0; i < 8; ++i) {
          const auto name = "chatTile" + std::to_string(i);
          if (window.text(name + "/alias") == alias && window.shows(name)) {
            tile = name;
            return true;
          }
        }
        return false;
      },
      limit);
  return tile;
}

class ChatFlows : public TwoDevices {
 protected:
  // Alice waits until her send tab lists Bob, then opens the chat tab and Bob's chat in it.
  void aliceOpensBobsChat() {
    openRail(*alice, Rail::send);
    ASSERT_TRUE(alice->waitFor("deviceTile0/deviceName", "Bob", 30s)) << alice->shownNames();
    openRail(*alice, Rail::chat);
    // Bob may have come after the tab listed the devices: Alice refreshes it as a person would.
    auto tile = chatTileOf(*alice, "Bob", 5s);
    for (int attempt = 0; tile.empty() && attempt < 6; ++attempt) {
      alice->click("refreshButton");
      tile = chatTileOf(*alice, "Bob", 5s);
    }
    ASSERT_FALSE(tile.empty()) << "Alice's chat tab never listed Bob:" << alice->shownNames();
    alice->click(tile);
    ASSERT_TRUE(alice->waitFor("chatTitle", "Bob")) << alice->shownNames();
    alice->shot("bobs-chat");
  }

  // Bob asks senders for this PIN from now on.
  void bobAsksForPin(const std::string& pin) {
    clickInSettings(*bob, "openPinSwitch");
    ASSERT_TRUE(bob->waitFor("pinDialog")) << bob->shownNames();
    bob->click("pinDialog/pinField");
    bob->type(pin);
    bob->click("pinDialog/pinConfirm");
    ASSERT_TRUE(bob->waitUntil([&] { return bob->find("openPinSwitch").checked; }));
    bob->click("backButton");
  }

  // The PIN prompts on Alice's screen once her pages stand still, and a moment later: a prompt that
  // comes late counts too.
  int alicesPinPrompts() {
    alice->settle();
    std::this_thread::sleep_for(1s);
    return alice->shownCount("pinDialog");
  }

  // The row of Alice's conversation that shows `text`; empty when none does within `limit`.
  std::string alicesMessage(const std::string& text, std::chrono::milliseconds limit = 20s) {
    std::string row;
    alice->waitUntil(
        [&] {
          for (int i = 0; i < 6 && row.empty(); ++i)
            if (alice->text("message" + std::to_string(i) + "/messageText") == text)
              row = "message" + std::to_string(i);
          return !row.empty();
        },
        limit);
    return row;
  }
};

TEST_F(ChatFlows, a_text_from_alice_shows_in_bobs_chat_with_her_and_his_rail_counts_it_unread) {
  start();
  aliceOpensBobsChat();
  ASSERT_FALSE(HasFatalFailure());
  const std::string text = "Are we still on for the rehearsal at eight?";
  alice->click("messageInput");
  alice->type(text);
  alice->click("sendButton");
  // Delivered: the input empties and the text stands in the conversation without a failure mark.
  EXPECT_TRUE(alice->waitFor("message0/messageText", text)) << alice->shownNames();
  EXPECT_TRUE(alice->waitUntil([&] { return alice->text("messageInput").empty(); }));
  EXPECT_FALSE(alice->shows("message0/failButton"));
  alice->shot("sent");

  // Bob has not opened his chat tab yet: the rail counts the text.
  ASSERT_TRUE(bob->waitFor("railItem2/railBadge")) << bob->shownNames();
  EXPECT_EQ(bob->text("railItem2/railBadge/badgeText"), "1");
  bob->shot("badge");
  // A screen reader reads the count with the tab it stands on.
  EXPECT_EQ(bob->readerFaults({}, {{"railItem2", "1 unread"}}), std::vector<std::string>{});
  openRail(*bob, Rail::chat);
  // The text is filed under the device it came from: Alice's, by her name.
  const auto tile = chatTileOf(*bob, "Alice");
  ASSERT_FALSE(tile.empty()) << bob->shownNames();
  bob->click(tile);
  EXPECT_TRUE(bob->waitFor("chatTitle", "Alice")) << bob->shownNames();
  EXPECT_TRUE(bob->waitFor("message0/messageText", text)) << bob->shownNames();
  // Read now: the badge goes.
  EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("railItem2/railBadge"); })) << bob->shownNames();
  bob->shot("read");

  // Without a mouse: Tab reaches the text, the menu key opens its menu, and Copy copies it.
  ASSERT_TRUE(bob->tabTo("message0")) << bob->focused();
  bob->key("Menu");
  ASSERT_TRUE(bob->waitFor("copyItem")) << bob->shownNames();
  bob->settle();
  bob->shot("text-menu-from-the-keyboard");
  bob->key("Down");
  bob->key("Return");
  EXPECT_TRUE(bob->waitUntil([&] { return bob->clipboard() == text; })) << bob->clipboard();
  EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("copyItem"); }));

  // Bob leaves Alice's chat open on his chat tab and looks elsewhere: a text that comes meanwhile is
  // not read. His rail counts it (read from the rail even while a page hides it), and it is read
  // when the chat is before his eyes again.
  struct Elsewhere {
    const char* name;
    std::function<void()> leave;
    std::function<void()> comeBack;
  };
  const std::vector<Elsewhere> elsewhere{
      {"send tab", [&] { openRail(*bob, Rail::send); }, [&] { openRail(*bob, Rail::chat); }},
      {"settings page",
       [&] {
         bob->click("settingsButton");
         ASSERT_TRUE(bob->waitFor("settingsPage")) << bob->shownNames();
       },
       [&] { bob->click("backButton"); }},
      {"minimised window", [&] { bob->minimize(); }, [&] { bob->restore(); }}};
  for (const auto& screen : elsewhere) {
    SCOPED_TRACE(screen.name);
    screen.leave();
    ASSERT_FALSE(HasFatalFailure());
    bob->settle();
    const std::string later = std::string("Written while Bob was away: ") + screen.name;
    alice->click("messageInput");
    alice->type(later);
    alice->click("sendButton");
    ASSERT_TRUE(alice->waitFor("message0/messageText", later)) << alice->shownNames();
    EXPECT_TRUE(bob->waitUntil([&] { return bob->text("railItem2/railBadge/badgeText") == "1"; }))
        << bob->shownNames();
    bob->shot(std::string("unread-on-the-") + screen.name);
    screen.comeBack();
    ASSERT_TRUE(bob->waitFor("message0/messageText", later)) << bob->shownNames();
    EXPECT_EQ(bob->text("chatTitle"), "Alice");
    EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("railItem2/railBadge"); })) << bob->shownNames();
    bob->shot(std::string("read-back-from-the-") + screen.name);
  }
}

TEST_F(ChatFlows, a_text_to_bob_with_a_receive_pin_asks_alice_for_it_and_arrives_after_the_right_one) {
  start();
  bobAsksForPin("4321");
  ASSERT_FALSE(HasFatalFailure());
  aliceOpensBobsChat();
  ASSERT_FALSE(HasFatalFailure());
  const std::string text = "The code for the hall is on the fridge";
  alice->click("messageInput");
  alice->type(text);
  alice->click("sendButton");
  ASSERT_TRUE(alice->waitFor("pinDialog")) << alice->shownNames();
  EXPECT_EQ(alicesPinPrompts(), 1) << alice->shownNames();
  EXPECT_FALSE(alice->find("sendPageButton").found) << "a text opens no send page";
  alice->click("pinDialog/pinField");
  alice->type("0000");
  alice->click("pinDialog/pinConfirm");
  ASSERT_TRUE(alice->waitFor("pinDialog/invalidPin")) << alice->shownNames();
  alice->shot("wrong-pin");
  alice->click("pinDialog/pinField");
  alice->type("4321");
  alice->click("pinDialog/pinConfirm");

  EXPECT_TRUE(alice->waitFor("message0/messageText", text)) << alice->shownNames();
  EXPECT_FALSE(alice->shows("message0/failButton"));
  // Delivered: no second prompt waits for the same text.
  EXPECT_EQ(alicesPinPrompts(), 0) << alice->shownNames();
  alice->shot("sent");
  ASSERT_TRUE(bob->waitFor("railItem2/railBadge")) << bob->shownNames();
  openRail(*bob, Rail::chat);
  const auto tile = chatTileOf(*bob, "Alice");
  ASSERT_FALSE(tile.empty()) << bob->shownNames();
  bob->click(tile);
  EXPECT_TRUE(bob->waitFor("message0/messageText", text)) << bob->shownNames();
  bob->shot("received");

  // Alice gives a second text up at the PIN prompt: it shows as not delivered, and Bob, who answered
  // by asking for his PIN, still shows online.
  alice->click("messageInput");
  alice->type("Never mind, see you there");
  alice->click("sendButton");
  ASSERT_TRUE(alice->waitFor("pinDialog")) << alice->shownNames();
  alice->click("pinDialog/pinCancel");
  EXPECT_TRUE(alice->waitFor("message0/failButton")) << alice->shownNames();
  // One Cancel ends the attempt: no prompt is left on the screen, nor comes after.
  EXPECT_EQ(alicesPinPrompts(), 0) << alice->shownNames();
  const auto bobsTile = chatTileOf(*alice, "Bob");
  ASSERT_FALSE(bobsTile.empty()) << alice->shownNames();
  EXPECT_EQ(alice->text(bobsTile + "/status"), "[Online]");
  alice->shot("pin-cancelled");
}

// Send takes the text and then the selected files to the open chat: one send to Bob, who asks for a
// PIN, asks Alice for it once. A Cancel gives up both; the right PIN carries both.
TEST_F(ChatFlows, a_text_sent_with_a_file_selected_asks_alice_for_bobs_pin_once_for_both) {
  const auto bytes = pattern(200'000, 8);
  writeFile(outbox / "minutes.pdf", bytes);
  start({(outbox / "minutes.pdf").string()}, {{"kestrow.ls_quick_save", true}});
  bobAsksForPin("4321");
  ASSERT_FALSE(HasFatalFailure());
  aliceOpensBobsChat();
  ASSERT_FALSE(HasFatalFailure());

  const std::string givenUp = "Minutes attached, if you want them";
  alice->click("messageInput");
  alice->type(givenUp);
  alice->click("sendButton");
  ASSERT_TRUE(alice->waitFor("pinDialog")) << alice->shownNames();
  EXPECT_EQ(alicesPinPrompts(), 1) << alice->shownNames();
  alice->shot("asked-once");
  alice->click("pinDialog/pinCancel");
  const auto failed = alicesMessage(givenUp);
  ASSERT_FALSE(failed.empty()) << alice->shownNames();
  EXPECT_TRUE(alice->waitFor(failed + "/failButton")) << alice->shownNames();
  EXPECT_EQ(alicesPinPrompts(), 0) << alice->shownNames();
  EXPECT_FALSE(alice->find("sendPageButton").found) << "the file went on after the Cancel";
  EXPECT_FALSE(fs::exists(bob->documents() / "minutes.pdf"));
  alice->shot("cancelled");

  const std::string text = "Here are the minutes";
  alice->click("messageInput");
  alice->type(text);
  alice->click("sendButton");
  ASSERT_TRUE(alice->waitFor("pinDialog")) << alice->shownNames();
  EXPECT_EQ(alicesPinPrompts(), 1) << alice->shownNames();
  alice->click("pinDialog/pinField");
  alice->type("4321");
  alice->click("pinDialog/pinConfirm");
  EXPECT_TRUE(bob->waitUntil([&] { return readFile(bob->documents() / "minutes.pdf") == bytes; }, 30s))
      << alice->shownNames();
  const auto sent = alicesMessage(text);
  ASSERT_FALSE(sent.empty()) << alice->shownNames();
  EXPECT_FALSE(alice->shows(sent + "/failButton"));
  EXPECT_EQ(alicesPinPrompts(), 0) << alice->shownNames();
  alice->shot("both-sent");
}

// A person writes in a chat, goes to another screen and types there: what they type stays on the
// screen they see. The chat's field, hidden now, neither takes the keys nor sends on Enter.
TEST_F(ChatFlows, keys_typed_on_another_screen_after_writing_in_a_chat_never_reach_the_chat) {
  start();
  aliceOpensBobsChat();
  ASSERT_FALSE(HasFatalFailure());
  struct Elsewhere {
    const char* name;
    const char* opener;
    // The named item of the screen that must hold the keyboard's focus.
    const char* screen;
  };
  const std::vector<Elsewhere> screens{{"receive tab", "railItem0", "tab0"},
                                       {"send tab", "railItem1", "tab1"},
                                       {"history tab", "railItem3", "tab3"},
                                       {"settings page", "settingsButton", "settingsPage"}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    openRail(*alice, Rail::chat);
    ASSERT_TRUE(alice->waitFor("chatTitle", "Bob")) << alice->shownNames();
    alice->click("messageInput");
    alice->key("Ctrl+A");
    alice->type("Half a thought");
    alice->click(screen.opener);
    ASSERT_TRUE(alice->waitFor(screen.screen)) << alice->shownNames();
    alice->settle();
    alice->type("hello\n");
    EXPECT_TRUE(alice->focusShown()) << alice->focusPath();
    EXPECT_NE(alice->focusPath().find(screen.screen), std::string::npos) << alice->focusPath();
    alice->shot(screen.name);
    if (alice->shows("settingsPage")) alice->click("backButton");
    openRail(*alice, Rail::chat);
    ASSERT_TRUE(alice->waitFor("messageInput")) << alice->shownNames();
    EXPECT_EQ(alice->text("messageInput"), "Half a thought");
    EXPECT_FALSE(alice->find("message0").found) << alice->shownNames();
  }
}

// A file picked on the send tab and one picked with the chat tab's own button wait in the chat tab's
// selection panel, where Alice sees them, until Send takes them after her text: Bob has the text before
// the offer comes, then the files byte for byte, each one file message on both sides, and the panel
// goes with the delivered files. The next text carries nothing, and Copy takes the part of a text
// Bob selected.
TEST_F(ChatFlows, a_file_picked_on_each_tab_shows_in_the_chat_and_goes_after_the_text_byte_for_byte) {
  const auto score = pattern(300'000, 7), parts = pattern(120'000, 9);
  writeFile(outbox / "score.pdf", score);
  writeFile(outbox / "parts.pdf", parts);
  start();
  openRail(*alice, Rail::send);
  ASSERT_TRUE(alice->waitFor("pickerTile0")) << alice->shownNames();
  alice->click("pickerTile0");
  ASSERT_TRUE(alice->chooseFile((outbox / "score.pdf").string())) << alice->shownNames();
  ASSERT_TRUE(alice->waitFor("fileCount", "Files: 1")) << alice->shownNames();
  aliceOpensBobsChat();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(alice->waitFor("chatSelection/selectionTitle", "Files to be sent")) << alice->shownNames();
  alice->click("pickButton0");
  ASSERT_TRUE(alice->chooseFile((outbox / "parts.pdf").string())) << alice->shownNames();
  ASSERT_TRUE(alice->waitFor("chatSelection/fileCount", "Files: 2")) << alice->shownNames();
  // The newest pick first.
  EXPECT_EQ(alice->text("chatSelection/cell0/cellName"), "parts.pdf");
  EXPECT_EQ(alice->text("chatSelection/cell1/cellName"), "score.pdf");
  EXPECT_TRUE(alice->shows("chatSelection/dropSelectionButton"));
  for (const char* absent : {"shareLinkButton", "addButton", "clearButton"})
    EXPECT_FALSE(alice->shows(std::string("chatSelection/") + absent)) << absent;
  alice->settle();
  alice->shot("files-waiting-in-the-chat");
  EXPECT_EQ(alice->readerFaults({"Files to be sent", "score.pdf", "parts.pdf", "Files: 2",
                                 alice->text("chatSelection/totalSize")}),
            std::vector<std::string>{});

  const std::string text = "Here are the score and the parts";
  alice->click("messageInput");
  alice->type(text);
  alice->click("sendButton");
  ASSERT_TRUE(bob->waitFor("receivePage")) << bob->shownNames();
  // The text came first: Bob's rail counts it while the offer is still open.
  EXPECT_EQ(bob->text("railItem2/railBadge/badgeText"), "1");
  bob->click("receivePage/acceptButton");
  EXPECT_TRUE(bob->waitUntil([&] {
    return readFile(bob->documents() / "score.pdf") == score &&
           readFile(bob->documents() / "parts.pdf") == parts;
  })) << bob->shownNames();

  // The files under the text, newest at the bottom, and the panel gone with the selection.
  const auto filesUnderText = [&](KestrowWindow& window) {
    const auto sent =
        std::set<std::string>{window.text("message0/messageText"), window.text("message1/messageText")};
    return sent == std::set<std::string>{"score.pdf", "parts.pdf"} &&
           window.text("message2/messageText") == text && !window.find("message3").found;
  };
  EXPECT_TRUE(alice->waitUntil([&] { return filesUnderText(*alice); })) << alice->shownNames();
  // Alice's progress page goes back to the chat by itself.
  ASSERT_TRUE(alice->waitFor("messageInput")) << alice->shownNames();
  EXPECT_FALSE(alice->shows("chatSelection")) << alice->shownNames();
  alice->shot("files-sent");
  // Bob's progress page closes by itself as the transfer ends, maybe between the look and the click.
  ASSERT_TRUE(bob->waitUntil([&] {
    if (!bob->shows("mainButton")) return true;
    try {
      bob->click("mainButton");
    } catch (const std::exception&) {
    }
    return !bob->shows("mainButton");
  })) << bob->shownNames();
  openRail(*bob, Rail::chat);
  const auto tile = chatTileOf(*bob, "Alice");
  ASSERT_FALSE(tile.empty()) << bob->shownNames();
  bob->click(tile);
  EXPECT_TRUE(bob->waitUntil([&] { return filesUnderText(*bob); })) << bob->shownNames();
  bob->shot("files-received");

  // Nothing selected now: the next text goes alone, and no offer follows it.
  const std::string question = "Did both parts arrive in time?";
  alice->click("messageInput");
  alice->type(question);
  alice->click("sendButton");
  ASSERT_TRUE(bob->waitFor("message0/messageText", question)) << bob->shownNames();
  EXPECT_FALSE(alice->waitFor("sendPageButton", "", 2s)) << "a text without a selection opened a send page";
  EXPECT_FALSE(bob->shows("receivePage"));

  // Bob selects "both parts" with the mouse: Copy takes that part only.
  bob->dragText("message0/messageText", 4, 14);
  bob->key("Menu");
  ASSERT_TRUE(bob->waitFor("copyItem")) << bob->shownNames();
  bob->settle();
  bob->shot("part-of-a-text-selected");
  bob->click("copyItem");
  EXPECT_TRUE(bob->waitUntil([&] { return bob->clipboard() == "both parts"; })) << bob->clipboard();
}

}  // namespace
}  // namespace kestrow::acceptance
