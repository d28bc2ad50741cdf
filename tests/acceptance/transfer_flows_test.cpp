// Sending between two people as they do it: Alice opens a file with Kestrow (or pastes a text),
// clicks Bob's device; Bob answers on his screen. Each flow checks both screens and Bob's disk.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/png_picture.h"
#include "two_devices.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::writeFile;

constexpr const char* rejected = "The recipient has rejected the request.";

// Waits for the sender's progress page to read "Finished"; gives up at once when its send page says
// the offer was refused instead.
bool finishesSending(KestrowWindow& sender) {
  sender.waitUntil(
      [&] { return sender.text("sessionLabel") == "Finished" || sender.text("statusLine") == rejected; });
  return sender.text("sessionLabel") == "Finished";
}

// The progress page's row of the file whose name starts with `name`; empty when no row shows one.
std::string progressRow(KestrowWindow& window, const std::string& name) {
  for (int i = 0; i < 8; ++i) {
    const auto row = "fileRow" + std::to_string(i);
    if (window.text(row + "/fileName").rfind(name, 0) == 0) return row;
  }
  return {};
}

// From the send tab, the sender shows her password code; the receiver types it on his receive tab and
// presses receive. The code, or empty when a step never showed.
std::string typeTheCode(KestrowWindow& sender, KestrowWindow& receiver) {
  sender.click("moreButton");
  if (!sender.waitFor("passwordCodeItem")) return {};
  sender.click("passwordCodeItem");
  std::string code;
  const bool shown = sender.waitUntil([&] {
    code = sender.text("codeText");
    // The code, not the text shown while there is no network.
    return code.size() >= 4 && std::all_of(code.begin(), code.end(), [](char c) {
             return std::isalnum(static_cast<unsigned char>(c));
           });
  });
  if (!shown) return {};
  sender.shot("code");
  receiver.click("passwordCodeOption");
  if (!receiver.waitFor("codeField")) return {};
  receiver.click("codeField");
  receiver.type(code);
  receiver.shot("code-typed");
  receiver.click("receiveButton");
  return code;
}

TEST_F(TwoDevices, a_file_accepted_by_the_receiver_arrives_byte_for_byte_and_both_histories_list_it) {
  const auto bytes = pattern(3 * 1024 * 1024 + 17, 1);
  writeFile(outbox / "report.pdf", bytes);
  start({(outbox / "report.pdf").string()});

  sendToBob();
  ASSERT_TRUE(bob->waitFor("receivePage")) << bob->shownNames();
  EXPECT_EQ(bob->text("receivePage/senderName"), "Alice");
  EXPECT_EQ(bob->text("receivePage/subtitle"), "wants to send you a file");
  bob->shot("offer");
  bob->click("receivePage/acceptButton");

  ASSERT_TRUE(finishesSending(*alice)) << alice->shownNames();
  alice->shot("finished");
  EXPECT_TRUE(bob->waitFor("sessionLabel", "Finished")) << bob->text("sessionLabel");
  bob->shot("finished");
  EXPECT_EQ(readFile(bob->documents() / "report.pdf"), bytes);
  alice->click("mainButton");
  bob->click("mainButton");
  EXPECT_EQ(history(*bob), std::vector<std::string>{"report.pdf"});
  EXPECT_EQ(sendHistoryOnDisk(*alice), std::vector<std::string>{"report.pdf"});
}

TEST_F(TwoDevices, a_declined_offer_tells_the_sender_and_saves_nothing) {
  writeFile(outbox / "plans.txt", "not for Bob");
  start({(outbox / "plans.txt").string()});

  sendToBob();
  ASSERT_TRUE(bob->waitFor("receivePage")) << bob->shownNames();
  // The offer's answers are the application's buttons, as on the other screens.
  EXPECT_EQ(bob->plainButtons(), std::vector<std::string>{});
  bob->click("receivePage/declineButton");
  bob->shot("declined");

  EXPECT_TRUE(alice->waitFor("statusLine", rejected)) << alice->text("statusLine");
  alice->shot("rejected");
  EXPECT_FALSE(fs::exists(bob->documents() / "plans.txt"));
  EXPECT_FALSE(bob->shows("receivePage"));
}

TEST_F(TwoDevices, with_quick_save_a_file_is_saved_without_a_question_and_the_progress_page_closes) {
  const auto bytes = pattern(200'000, 2);
  writeFile(outbox / "photo.jpg", bytes);
  start({(outbox / "photo.jpg").string()});
  // Bob turns quick save on in his settings and reads the notice that comes with it.
  clickInSettings(*bob, "quickSaveSwitch");
  ASSERT_TRUE(bob->waitUntil([&] { return bob->find("quickSaveSwitch").checked; }));
  ASSERT_TRUE(bob->waitFor("quickSaveNoticeDialog")) << bob->shownNames();
  EXPECT_EQ(bob->text("quickSaveNoticeDialog/dialogTitle"), "Quick Save");
  bob->shot("quick-save-on");
  bob->click("quickSaveNoticeDialog/closeButton");
  EXPECT_TRUE(bob->waitUntil([&] { return !bob->find("quickSaveNoticeDialog").visible; }));
  bob->click("backButton");

  sendToBob();
  EXPECT_TRUE(alice->waitFor("sessionLabel", "Finished")) << alice->text("sessionLabel");
  // Bob never answers: the file is saved, and his progress page goes by itself.
  EXPECT_TRUE(bob->waitUntil([&] { return readFile(bob->documents() / "photo.jpg") == bytes; }));
  EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("totalPanel") && bob->shows("railItem0"); }))
      << bob->shownNames();
  bob->shot("closed-itself");
  EXPECT_FALSE(bob->find("receivePage").visible);
  EXPECT_EQ(history(*bob), std::vector<std::string>{"photo.jpg"});
}

TEST_F(TwoDevices, a_receive_pin_is_asked_again_after_a_wrong_one_and_the_right_one_sends) {
  const auto bytes = pattern(100'000, 3);
  writeFile(outbox / "secret.pdf", bytes);
  start({(outbox / "secret.pdf").string()}, {{"kestrow.ls_quick_save", true}});
  // Bob asks senders for a PIN from now on.
  clickInSettings(*bob, "openPinSwitch");
  ASSERT_TRUE(bob->waitFor("pinDialog")) << bob->shownNames();
  bob->click("pinDialog/pinField");
  bob->type("4321");
  bob->shot("pin-chosen");
  bob->click("pinDialog/pinConfirm");
  ASSERT_TRUE(bob->waitUntil([&] { return bob->find("openPinSwitch").checked; }));

  sendToBob();
  ASSERT_TRUE(alice->waitFor("pinDialog")) << alice->shownNames();
  EXPECT_FALSE(alice->shows("pinDialog/invalidPin"));
  // A screen reader reads the field that hides the digits by the dialog's name.
  EXPECT_EQ(alice->readerFaults(), std::vector<std::string>{});
  alice->click("pinDialog/pinField");
  alice->type("0000");
  alice->click("pinDialog/pinConfirm");
  ASSERT_TRUE(alice->waitFor("pinDialog/invalidPin", "Error PWD")) << alice->shownNames();
  alice->shot("wrong-pin");
  alice->click("pinDialog/pinField");
  alice->type("4321");
  alice->click("pinDialog/pinConfirm");

  EXPECT_TRUE(alice->waitFor("sessionLabel", "Finished")) << alice->text("sessionLabel");
  alice->shot("finished");
  EXPECT_TRUE(bob->waitUntil([&] { return readFile(bob->documents() / "secret.pdf") == bytes; }));
}

// Alice's program ends (her device gone) while Bob's receive page still asks about her offer: the page
// says the sender canceled, and the next offer is shown to Bob instead of being refused as busy.
TEST_F(TwoDevices, an_offer_whose_sender_is_gone_says_so_and_holds_off_nobody) {
  writeFile(outbox / "plans.txt", "for Bob");
  start({(outbox / "plans.txt").string()});
  sendToBob();
  ASSERT_TRUE(bob->waitFor("receivePage")) << bob->shownNames();
  ::kill(alice->pid(), SIGKILL);
  EXPECT_TRUE(bob->waitFor("receivePage/canceledRow")) << bob->shownNames();
  bob->shot("sender-gone");

  // A new start of Alice's program, another device to Bob, offers again; Bob has touched nothing.
  alice.reset();
  startAlice({(outbox / "plans.txt").string()});
  sendToBob();
  ASSERT_TRUE(bob->waitFor("receivePage/acceptButton")) << bob->shownNames();
  bob->shot("next-offer");
  bob->click("receivePage/acceptButton");
  EXPECT_TRUE(bob->waitUntil([&] { return readFile(bob->documents() / "plans.txt") == "for Bob"; }))
      << bob->shownNames();
}

// Alice cancels a large file mid-way, whether Bob accepted it on his receive page or quick save took
// it: her progress page goes back to the send tab; Bob's stays and says why it stopped, and nothing of
// the file is kept or listed as received.
class SenderCancel : public TwoDevices, public ::testing::WithParamInterface<bool> {};

TEST_P(SenderCancel, a_sender_cancelling_a_large_transfer_stops_both_sides_and_leaves_no_file) {
  const bool quickSave = GetParam();
  // Sparse: cheap to make, long enough to send that the cancel lands mid-way.
  const auto large = outbox / "large.iso";
  writeFile(large, "");
  fs::resize_file(large, 4ull << 30);
  start({large.string()}, {{"kestrow.ls_quick_save", quickSave}});

  sendToBob();
  if (!quickSave) {
    ASSERT_TRUE(bob->waitFor("receivePage")) << bob->shownNames();
    bob->click("receivePage/acceptButton");
  }
  ASSERT_TRUE(alice->waitUntil([&] {
    const auto size = alice->find("sizeLine");
    return (size.visible && size.text.rfind("Size: 0 B", 0) != 0) || alice->text("statusLine") == rejected;
  })) << alice->shownNames();
  ASSERT_NE(alice->text("statusLine"), rejected);
  EXPECT_TRUE(bob->waitFor("totalPanel")) << bob->shownNames();
  alice->shot("sending");
  alice->click("mainButton");
  ASSERT_TRUE(alice->waitFor("cancelSheet")) << alice->shownNames();
  alice->click("cancelSheet/cancelSheetYes");

  EXPECT_TRUE(alice->waitUntil([&] { return !alice->shows("totalPanel") && alice->shows("railItem1"); }))
      << alice->shownNames();
  alice->shot("cancelled");
  EXPECT_TRUE(bob->waitFor("sessionLabel", "Canceled by sender")) << bob->shownNames();
  bob->shot("cancelled");
  EXPECT_TRUE(bob->waitUntil([&] { return !fs::exists(bob->documents() / "large.iso"); }));
  // The page stays until Bob leaves it; then nothing is listed as received.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(bob->text("sessionLabel"), "Canceled by sender") << bob->shownNames();
  bob->click("mainButton");
  EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("totalPanel"); })) << bob->shownNames();
  EXPECT_TRUE(history(*bob).empty());
}
INSTANTIATE_TEST_SUITE_P(AcceptedOrQuickSaved, SenderCancel, ::testing::Bool());

// The error dialog of a failed file, opened from its row: its text, once a person has selected it all
// and copied it. It reads as one of `words` (the texts of a connection lost, in the language shown)
// and says nothing of the program's sources: no file, line or function.
void readsTheCutInWords(KestrowWindow& window, const std::vector<std::string>& words) {
  ASSERT_TRUE(window.waitFor("fileRow0/errorButton")) << window.shownNames();
  window.click("fileRow0/errorButton");
  ASSERT_TRUE(window.waitFor("errorDialog/errorText")) << window.shownNames();
  const auto shown = window.text("errorDialog/errorText");
  EXPECT_NE(std::find(words.begin(), words.end(), shown), words.end()) << shown;
  for (const std::string source : {"[", ".hpp", ".cpp", "function", "boost::"})
    EXPECT_EQ(shown.find(source), std::string::npos) << shown;
  window.click("errorDialog/errorText");
  window.key("Ctrl+A");
  window.key("Ctrl+C");
  EXPECT_EQ(window.clipboard(), shown);
  window.shot("error-dialog");
  window.click("errorDialog/closeButton");
  EXPECT_TRUE(window.waitUntil([&] { return !window.shows("errorDialog"); })) << window.shownNames();
}

// A large transfer cut mid-way by a device that is gone (its program killed, as a crash or a power cut
// does): the other side's failed file says why in its error dialog, in the words of its language, and
// the words can be copied. Bob, in English, reads it when Alice's program goes while he receives;
// Alice, started again in Chinese, when Bob's goes while she sends.
TEST_F(TwoDevices, a_transfer_cut_by_a_device_gone_mid_way_says_why_in_the_other_ones_language) {
  const auto large = outbox / "large.iso";
  writeFile(large, "");
  fs::resize_file(large, 4ull << 30);
  start({large.string()}, {{"kestrow.ls_quick_save", true}});
  sendToBob();
  ASSERT_TRUE(alice->waitUntil([&] {
    const auto size = alice->find("sizeLine");
    return size.visible && size.text.rfind("Size: 0 B", 0) != 0;
  })) << alice->shownNames();
  ::kill(alice->pid(), SIGKILL);
  readsTheCutInWords(*bob, {"The connection was closed, please try again",
                            "Connection error, please check if the other party is online"});

  alice.reset();
  alice =
      std::make_unique<KestrowWindow>(KestrowWindow::Options{.name = "Alice",
                                                             .netns = cable->a,
                                                             .preferences = {{"kestrow.ls_locale", "zh-CN"}},
                                                             .arguments = {large.string()}});
  alice->start();
  sendToBob();
  // Bytes on their way: the size sent is no longer "0 B/4.0 GB".
  ASSERT_TRUE(alice->waitUntil([&] {
    const auto size = alice->find("sizeLine");
    return size.visible && size.text.find("0 B/") == std::string::npos;
  })) << alice->shownNames();
  ::kill(bob->pid(), SIGKILL);
  readsTheCutInWords(*alice, {"连接被关闭，请重试", "连接失败，请确认对方是否在线"});
}

TEST_F(TwoDevices, a_folder_accepted_by_the_receiver_arrives_file_by_file_under_its_own_names) {
  // A harbour at dusk, and a sunset copied in another program: pictures no type icon looks like.
  const auto harbour = testing::pngPicture(120, 80, [](int x, int y) -> std::uint32_t {
    if ((x - 84) * (x - 84) + (y - 22) * (y - 22) < 120) return 0xF5C542;
    return y < 50 ? 0x4A90D9 : 0x1F3A5F + ((x / 12) % 2) * 0x081010;
  });
  const auto sunset = testing::pngPicture(120, 80, [](int, int y) -> std::uint32_t {
    return y < 27 ? 0x7B2D8E : y < 54 ? 0xE8572A : 0xF9B233;
  });
  const std::map<std::string, std::string> sent = {
      {"notes.md", "# plans\n"}, {"deep.bin", pattern(70'000, 4)}, {"harbour.png", harbour}};
  writeFile(outbox / "trip" / "notes.md", sent.at("notes.md"));
  writeFile(outbox / "trip" / "day2" / "deep.bin", sent.at("deep.bin"));
  writeFile(outbox / "trip" / "day2" / ".~lock.notes.md#", "an editor's lock");
  writeFile(outbox / "trip" / "harbour.png", harbour);
  writeFile(outbox / "sunset.png", sunset);
  start({(outbox / "trip").string()});

  // Alice pastes the sunset: the selection shows it as itself, not as the picture type's icon.
  alice->copyPictureElsewhere(outbox / "sunset.png");
  openRail(*alice, Rail::send);
  alice->key("Ctrl+V");
  ASSERT_TRUE(alice->waitFor("fileCount", "Files: 4")) << alice->shownNames();
  EXPECT_TRUE(alice->waitFor("cell3/thumbnailPicture", "", 10s)) << alice->shownNames();
  EXPECT_FALSE(alice->shows("cell3/thumbnailIcon"));
  alice->shot("pasted-picture");
  alice->click("editButton");
  ASSERT_TRUE(alice->waitFor("selectedFiles")) << alice->shownNames();
  EXPECT_TRUE(alice->waitFor("selectedRow3/thumbnailPicture", "", 10s)) << alice->shownNames();
  alice->shot("pasted-picture-listed");
  alice->click("backButton");
  ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("selectedFiles"); })) << alice->shownNames();

  sendToBob();
  ASSERT_TRUE(bob->waitFor("receivePage")) << bob->shownNames();
  EXPECT_EQ(bob->text("receivePage/subtitle"), "wants to send you 4 files");
  bob->click("receivePage/acceptButton");

  ASSERT_TRUE(finishesSending(*alice)) << alice->shownNames();
  EXPECT_TRUE(bob->waitFor("sessionLabel", "Finished")) << bob->text("sessionLabel");
  // The pictures sent and those received, once saved, show themselves in their rows; other files
  // show their type's icon.
  for (auto* window : {alice.get(), bob.get()}) {
    SCOPED_TRACE(window->name());
    for (const std::string name : {"harbour.png", "clipboard_"}) {
      const auto row = progressRow(*window, name);
      ASSERT_NE(row, "") << name;
      EXPECT_TRUE(window->waitFor(row + "/thumbnailPicture", "", 10s)) << name;
    }
    const auto notes = progressRow(*window, "notes.md");
    ASSERT_NE(notes, "");
    EXPECT_TRUE(window->shows(notes + "/thumbnailIcon"));
    EXPECT_FALSE(window->shows(notes + "/thumbnailPicture"));
    window->shot("finished");
  }
  // The folder's structure stays behind: each file lands under its own name.
  for (const auto& [name, bytes] : sent) EXPECT_EQ(readFile(bob->documents() / name), bytes) << name;
  EXPECT_EQ(readFile(bob->documents() / bob->text(progressRow(*bob, "clipboard_") + "/fileName")), sunset);
  EXPECT_FALSE(fs::exists(bob->documents() / ".~lock.notes.md#"));
  EXPECT_FALSE(fs::exists(bob->documents() / "trip"));
}

TEST_F(TwoDevices, pairing_by_password_code_sends_the_selection_to_the_device_that_typed_it) {
  const auto bytes = pattern(150'000, 5);
  writeFile(outbox / "invite.pdf", bytes);
  start({(outbox / "invite.pdf").string()}, {{"kestrow.ls_quick_save", true}});

  // Alice shows a code; Bob types it on his receive tab.
  openRail(*alice, Rail::send);
  ASSERT_FALSE(typeTheCode(*alice, *bob).empty()) << alice->shownNames() << "\n" << bob->shownNames();

  // Alice sees which device typed her code; nothing goes to it before she confirms.
  ASSERT_TRUE(alice->waitFor("confirmPairingButton")) << alice->shownNames();
  EXPECT_EQ(alice->text("pairingAlias"), "Bob");
  EXPECT_EQ(alice->text("pairingAddress"), "198.18.9.2");
  alice->settle();
  // A screen reader reads the question as well as the device.
  const auto question = alice->text("dialogMessage");
  EXPECT_NE(question, "");
  EXPECT_EQ(alice->readerFaults({question, "Bob", "198.18.9.2"}), std::vector<std::string>{});
  alice->shot("confirm");
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(fs::exists(bob->documents() / "invite.pdf")) << "sent before the confirmation";
  alice->click("confirmPairingButton");

  EXPECT_TRUE(bob->waitUntil([&] { return readFile(bob->documents() / "invite.pdf") == bytes; }, 30s))
      << bob->shownNames();
  EXPECT_TRUE(alice->waitFor("sessionLabel", "Finished")) << alice->shownNames();
  alice->shot("finished");
}

TEST_F(TwoDevices, a_device_refused_after_typing_the_code_is_sent_nothing_and_the_code_stays_shown) {
  writeFile(outbox / "private.pdf", pattern(20'000, 6));
  start({(outbox / "private.pdf").string()}, {{"kestrow.ls_quick_save", true}});
  openRail(*alice, Rail::send);
  ASSERT_FALSE(typeTheCode(*alice, *bob).empty()) << alice->shownNames() << "\n" << bob->shownNames();

  ASSERT_TRUE(alice->waitFor("refusePairingButton")) << alice->shownNames();
  alice->click("refusePairingButton");
  alice->shot("refused");
  EXPECT_TRUE(alice->waitUntil([&] { return !alice->shows("refusePairingButton"); })) << alice->shownNames();
  EXPECT_TRUE(alice->shows("codeText")) << "the code stays shown for the device Alice meant";
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(fs::exists(bob->documents() / "private.pdf"));

  // Bob types the same code once more: his page says that Alice's device refused him, not that the code
  // or the network is wrong.
  const auto code = alice->text("codeText");
  openRail(*bob, Rail::receive);
  ASSERT_TRUE(bob->waitFor("passwordCodeOption")) << bob->shownNames();
  bob->click("passwordCodeOption");
  ASSERT_TRUE(bob->waitFor("codeField")) << bob->shownNames();
  bob->click("codeField");
  bob->type(code);
  bob->click("receiveButton");
  EXPECT_TRUE(bob->waitFor("codeError", "The other device refused the pairing.")) << bob->shownNames();
  bob->shot("told-refused");
  // A screen reader reads the red line as well.
  bob->settle();
  EXPECT_EQ(bob->readerFaults({"The other device refused the pairing."}), std::vector<std::string>{});
  EXPECT_FALSE(alice->shows("confirmPairingButton")) << "a refused device is not asked about again";
  EXPECT_TRUE(alice->shows("codeText"));
}

// A text goes in the offer itself: the receiver copies it or closes it, and either way the sender
// sees it delivered, never refused.
class TextAnswer : public TwoDevices, public ::testing::WithParamInterface<std::string> {};

TEST_P(TextAnswer, a_text_taken_by_the_receiver_is_never_reported_as_rejected) {
  const std::string button = GetParam();
  const std::string message = "see you at eight by the station";
  start();
  alice->copyElsewhere(message);
  openRail(*alice, Rail::send);
  alice->key("Ctrl+V");
  ASSERT_TRUE(alice->waitFor("fileCount", "Files: 1")) << alice->shownNames();
  alice->shot("pasted");
  if (button == "copyChip") {
    // The text is edited in a dialog whose field a screen reader names.
    alice->click("editButton");
    ASSERT_TRUE(alice->waitFor("selectedFiles")) << alice->shownNames();
    alice->click("editButton");
    ASSERT_TRUE(alice->waitFor("messageField", message)) << alice->shownNames();
    EXPECT_EQ(alice->readerFaults(), std::vector<std::string>{});
    alice->key("Escape");
    ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("messageField"); })) << alice->shownNames();
    alice->click("backButton");
    ASSERT_TRUE(alice->waitUntil([&] { return !alice->shows("selectedFiles"); })) << alice->shownNames();
    // Bob has the send tab's menu open when the offer comes.
    openRail(*bob, Rail::send);
    ASSERT_TRUE(bob->waitFor("moreButton")) << bob->shownNames();
    bob->click("moreButton");
    ASSERT_TRUE(bob->waitFor("qrCodeItem")) << bob->shownNames();
  } else {
    // Bob has the help to find a device open when the offer comes.
    openRail(*bob, Rail::send);
    ASSERT_TRUE(bob->waitFor("helpLine")) << bob->shownNames();
    bob->clickLink("helpLine", "help");
    ASSERT_TRUE(bob->waitFor("closeMark")) << bob->shownNames();
  }
  sendToBob();

  ASSERT_TRUE(bob->waitFor("receivePage")) << bob->shownNames();
  EXPECT_EQ(bob->text("receivePage/messageText"), message);
  bob->shot("message");
  // A screen reader reads the text, and nothing of the pages or dialogs under the offer.
  EXPECT_EQ(bob->readerFaults({message}), std::vector<std::string>{});
  bob->click("receivePage/" + button);
  if (button == "copyChip") {
    EXPECT_EQ(bob->waitForToast(), "Copied to Clipboard");
    EXPECT_EQ(bob->clipboard(), message);
  }
  EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("receivePage"); })) << bob->shownNames();
  bob->shot("answered");
  if (button == "copyChip") {
    // The menu closed under the offer, and stays closed.
    EXPECT_FALSE(bob->shows("qrCodeItem")) << bob->shownNames();
    EXPECT_EQ(bob->readerFaults(), std::vector<std::string>{});
  } else {
    // The help is there again as it was, for a screen reader too.
    EXPECT_TRUE(bob->shows("closeMark")) << bob->shownNames();
    EXPECT_EQ(bob->readerFaults(), std::vector<std::string>{});
    bob->key("Escape");
    EXPECT_TRUE(bob->waitUntil([&] { return !bob->shows("closeMark"); })) << bob->shownNames();
  }

  const auto statuses = senderStatusesUntilClosed();
  alice->shot("after-answer");
  for (const auto& status : statuses) EXPECT_NE(status, rejected);
  EXPECT_EQ(history(*bob), std::vector<std::string>{message});
}
INSTANTIATE_TEST_SUITE_P(CopyOrClose, TextAnswer, ::testing::Values("copyChip", "closeMessageButton"));

}  // namespace
}  // namespace kestrow::acceptance
