/*
 * Drives two in-process app cores, Alice and Bob, through their chat feature end to end. SetUp
 * starts discovery on each core, then an HTTPS server, gives each the other's peer record, and
 * opens a message tab on the other's chat. Each test sends through a tab on the sender's loop and
 * then polls the chat store on both sides with eventually, because delivery and the sender's own
 * record both complete asynchronously on the cores' loops. Messages are read as vectors ordered
 * newest first, so index 0 is always the latest arrival.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "kestrow_instance.h"
#include "support/no_reveal.h"
#include "support/run_on.h"

namespace kestrow::e2e {
namespace {

using testing::NoReveal;
using testing::writeFile;

// True once `condition` holds, checked every 10 ms for at most 20 s.
template <class Condition>
bool eventually(Condition condition) {
  // 2000 rounds of 10 ms give the 20 s bound; the extra check after the loop catches a condition
  // that came true during the last sleep.
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class TwoInstancesChat : public ::testing::Test {
 protected:
  void SetUp() override {
    // The peer routes (the chat's among them) come with discovery.
    for (auto* instance : {&alice, &bob}) {
      testing::runOn(instance->loop, instance->app->features->discovery().start(std::nullopt));
    }
    alice.startServer(true);
    bob.startServer(true);
    // Each knows the other as discovery would have found it.
    const Device bobPeer = bob.asPeer();
    const Device alicePeer = alice.asPeer();
    alice.loop.callSync([&] { chats(alice).addDevice({bobPeer}, false); });
    // Bob also knows Carol, whose id and address the forged-sender test puts into a message that
    // really comes from Alice.
    bob.loop.callSync([&] { chats(bob).addDevice({alicePeer, carol()}, false); });
    aliceTab = openTab(alice, "Bob");
    bobTab = openTab(bob, "Alice");
  }
  // The tabs are disposed on their own loops while both instances still exist; members are
  // destroyed only after TearDown returns.
  void TearDown() override {
    alice.loop.callSync([&] { aliceTab->dispose(); });
    bob.loop.callSync([&] { bobTab->dispose(); });
  }

  static ChatController& chats(KestrowInstance& instance) { return instance.app->features->chats(); }
  static Device carol() {
    return Device{.id = "Carol",
                  .ip = "10.9.9.9",
                  .version = "2.1",
                  .port = 7826,
                  .https = true,
                  .fingerprint = "CAROLFP",
                  .alias = "Carol"};
  }

  // A tab made on screen has its chat open, which is why a message arriving in it is stored as
  // already read.
  std::shared_ptr<MsgTabFlow> openTab(KestrowInstance& instance, const std::string& peer) {
    return instance.loop.callSync([&] {
      auto flow = instance.app->features->chat().createTab(std::make_shared<NoReveal>());
      flow->selectChat(peer);
      // As the tab's view says once it is shown.
      flow->setOnScreen(true);
      return flow;
    });
  }

  // The messages of `peer`'s chat on `instance`, newest first.
  static std::vector<MsgInfo> messages(KestrowInstance& instance, const std::string& peer) {
    return instance.loop.callSync([&] {
      const auto chat = chats(instance).getChatWithId(peer);
      // A chat that does not exist yet yields an empty vector, so pollers can wait on a size
      // before the first message creates the chat.
      return chat ? chat->msgLists.toVector() : std::vector<MsgInfo>{};
    });
  }

  KestrowInstance alice{"Alice", 0};
  KestrowInstance bob{"Bob", 1};
  // Declared after the instances, so the tab pointers are released before the instances they
  // belong to.
  std::shared_ptr<MsgTabFlow> aliceTab;
  std::shared_ptr<MsgTabFlow> bobTab;
};

TEST_F(TwoInstancesChat, texts_go_both_ways_into_each_others_chat) {
  alice.loop.callSync([&] { aliceTab->sendMessage("hi bob"); });
  // ASSERT rather than EXPECT stops the test before indexing an empty vector.
  ASSERT_TRUE(eventually([&] { return messages(bob, "Alice").size() == 1; }));
  const MsgInfo got = messages(bob, "Alice")[0];
  EXPECT_EQ(got.msg, "hi bob");
  EXPECT_EQ(got.isMine, 1);
  EXPECT_EQ(got.isRead, 1) << "Bob has Alice's chat open: read as it arrives, in its one write";
  EXPECT_EQ(got.msgType, MsgInfo::text);
  // The sender's own copy is recorded only once delivery settles, so it is polled for too.
  ASSERT_TRUE(eventually([&] { return messages(alice, "Bob").size() == 1; }));
  EXPECT_EQ(messages(alice, "Bob")[0].isSendSuccess, 1);
  EXPECT_EQ(messages(alice, "Bob")[0].isMine, 0);

  bob.loop.callSync([&] { bobTab->sendMessage("hello alice"); });
  // Size 2 shows Bob's reply was added to the same chat; index 0 is that reply, the newest.
  ASSERT_TRUE(eventually([&] { return messages(alice, "Bob").size() == 2; }));
  EXPECT_EQ(messages(alice, "Bob")[0].msg, "hello alice");
  EXPECT_EQ(messages(alice, "Bob")[0].isMine, 1);
}

TEST_F(TwoInstancesChat, a_text_to_a_device_with_a_receive_pin_asks_the_sender_for_it) {
  bob.setReceivePin("4321");
  // Alice types a wrong PIN first, then the right one; then she closes the dialog.
  alice.loop.callSync([&] { alice.ui.answers = {"0000", "4321"}; });
  alice.loop.callSync([&] { aliceTab->sendMessage("behind a pin"); });
  ASSERT_TRUE(eventually([&] { return messages(bob, "Alice").size() == 1; }));
  EXPECT_EQ(messages(bob, "Alice")[0].msg, "behind a pin");
  ASSERT_TRUE(eventually([&] { return messages(alice, "Bob").size() == 1; }));
  EXPECT_EQ(messages(alice, "Bob")[0].isSendSuccess, 1);
  // Two dialogs, one per PIN typed.
  EXPECT_EQ(alice.loop.callSync([&] { return alice.ui.names("dialog").size(); }), 2u);

  alice.loop.callSync([&] { aliceTab->sendMessage("no pin this time"); });
  ASSERT_TRUE(eventually([&] { return messages(alice, "Bob").size() == 2; }));
  // With no answer left the third prompt ends the send; Alice keeps the message, marked
  // undelivered, and Bob still has only the first.
  EXPECT_EQ(messages(alice, "Bob")[0].isSendSuccess, 0) << "given up: shown as not delivered";
  EXPECT_EQ(messages(bob, "Alice").size(), 1u);
  // Bob answered (he asked for his PIN): closing the dialog never shows him offline.
  EXPECT_EQ(alice.loop.callSync([&] { return chats(alice).getChatWithId("Bob")->isOnline; }), 1);
}

// A text sent with files selected is one send: a device that asks for its PIN has the sender asked
// once, not once for the text and once more (at the same time) for the files. A Cancel gives up both,
// the files staying selected; the right PIN carries both.
TEST_F(TwoInstancesChat, a_text_with_files_selected_asks_once_for_the_pin_and_a_cancel_gives_up_both) {
  bob.setReceivePin("4321");
  writeFile(alice.outbox() / "minutes.txt", "the minutes");
  alice.select({alice.outbox() / "minutes.txt"});
  // Held dialogs are not answered but queued in ui.held as callbacks, so the test decides when and
  // how each prompt is answered.
  alice.loop.callSync([&] { alice.ui.holdDialogs = true; });
  const auto held = [&] { return alice.loop.callSync([&] { return alice.ui.held.size(); }); };
  // Answers the one prompt, after long enough for a second one to have come.
  const auto answerThePrompt = [&](nlohmann::json answer) {
    ASSERT_TRUE(eventually([&] { return held() >= 1; }));
    // The one-second wait leaves room for a second, duplicate prompt to show up before the count
    // is checked.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(held(), 1u) << "asked more than once for one send";
    alice.loop.callSync([&] {
      // The callback is moved out and the list cleared before it runs, so any prompt raised by the
      // answer itself lands in an empty list and is counted as a new one.
      auto onAnswer = std::move(alice.ui.held.front());
      alice.ui.held.clear();
      onAnswer(answer);
    });
  };

  alice.loop.callSync([&] { aliceTab->sendMessage("minutes attached"); });
  // A null answer is the Cancel.
  answerThePrompt(nullptr);
  ASSERT_TRUE(eventually([&] { return messages(alice, "Bob").size() == 1; }));
  EXPECT_EQ(messages(alice, "Bob")[0].isSendSuccess, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(held(), 0u) << "a prompt came after the Cancel";
  const auto pages = alice.loop.callSync([&] { return alice.ui.names("push"); });
  // No push of the send page means the file transfer never started.
  EXPECT_EQ(std::count(pages.begin(), pages.end(), "/SendPage"), 0) << "the files went on after the Cancel";
  EXPECT_TRUE(messages(bob, "Alice").empty());
  // The cancelled file is still the one selected item, ready for the next send.
  EXPECT_EQ(alice.loop.callSync([&] { return alice.selection->state()->size(); }), 1u);

  alice.loop.callSync([&] { aliceTab->sendMessage("here they are"); });
  answerThePrompt("4321");
  ASSERT_TRUE(eventually([&] { return messages(bob, "Alice").size() == 2; }));
  // Two messages at Bob: index 1, the older, is the text, and index 0 is the file that followed
  // it.
  EXPECT_EQ(messages(bob, "Alice")[1].msg, "here they are");
  EXPECT_EQ(messages(bob, "Alice")[0].fileName, "minutes.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(held(), 0u) << "the files asked for the PIN again";
  // Two dialogs over both sends: one for the cancelled send and one for the answered one, none for
  // the files separately.
  EXPECT_EQ(alice.loop.callSync([&] { return alice.ui.names("dialog").size(); }), 2u);
}

TEST_F(TwoInstancesChat, a_chat_file_is_received_and_recorded_on_both_sides) {
  writeFile(alice.outbox() / "photo notes.txt", "twelve bytes");
  alice.select({alice.outbox() / "photo notes.txt"});
  // An empty text with a file selected sends only the file, so exactly one message appears on each
  // side.
  alice.loop.callSync([&] { aliceTab->sendMessage(""); });

  ASSERT_TRUE(eventually([&] { return messages(bob, "Alice").size() == 1; }));
  const MsgInfo got = messages(bob, "Alice")[0];
  EXPECT_EQ(got.msgType, MsgInfo::file);
  EXPECT_EQ(got.fileName, "photo notes.txt");
  // On the receiver a file message's msg is the path where the file was saved; on the sender it is
  // the source path.
  EXPECT_EQ(testing::readFile(got.msg), "twelve bytes");
  ASSERT_TRUE(eventually([&] { return messages(alice, "Bob").size() == 1; }));
  const MsgInfo sent = messages(alice, "Bob")[0];
  EXPECT_EQ(sent.msgType, MsgInfo::file);
  EXPECT_EQ(sent.isSendSuccess, 1);
  EXPECT_EQ(sent.msg, (alice.outbox() / "photo notes.txt").string());
  // A delivered file leaves the selection.
  EXPECT_TRUE(
      eventually([&] { return alice.loop.callSync([&] { return alice.selection->state()->empty(); }); }));
}

TEST_F(TwoInstancesChat, a_forged_sender_id_is_ignored_and_the_own_id_is_refused) {
  // Builds a text as Alice's tab would, rewrites its sender id and address, and sends the raw JSON
  // to Bob; the call blocks on the promise until the send coroutine reports whether Bob delivered
  // it.
  auto post = [&](const std::string& claimed) {
    MsgInfo forged = alice.loop.callSync([&] { return aliceTab->ownText("not from " + claimed); });
    forged.uuid = claimed;
    forged.ip = "10.9.9.9";
    const Device to = bob.asPeer();
    std::promise<bool> answered;
    alice.loop.post([&] {
      boost::asio::co_spawn(
          alice.loop.context(), alice.sender->sendMessage(forged.toJson().dump(), to),
          [&](std::exception_ptr, SendNotifier::MessageDelivery ok) { answered.set_value(ok.delivered); });
    });
    return answered.get_future().get();
  };

  EXPECT_TRUE(post("Carol"));
  ASSERT_TRUE(eventually([&] { return messages(bob, "Alice").size() == 1; }));
  EXPECT_EQ(messages(bob, "Alice")[0].msg, "not from Carol");
  // Bob records the address the connection came from, not the address written in the message.
  EXPECT_EQ(messages(bob, "Alice")[0].ip, "127.0.0.1");
  EXPECT_TRUE(messages(bob, "Carol").empty());

  // A message claiming Bob's own id is not delivered and creates no chat under that id.
  EXPECT_FALSE(post("Bob"));
  EXPECT_EQ(messages(bob, "Alice").size(), 1u);
  EXPECT_TRUE(bob.loop.callSync([&] { return chats(bob).getChatWithId("Bob") == nullptr; }));
}

TEST_F(TwoInstancesChat, the_history_of_a_chat_survives_a_restart_of_its_store) {
  alice.loop.callSync([&] { aliceTab->sendMessage("kept"); });
  ASSERT_TRUE(eventually([&] { return messages(bob, "Alice").size() == 1; }));
  // The flush makes the store write its file before a second controller reads it.
  testing::runOn(bob.loop, chats(bob).flush());
  // A second controller over the same file reads what the first wrote.
  auto again = bob.loop.callSync(
      [&] { return ChatFeature::buildController(bob.loop.context().get_executor(), bob.dataDir(), "Bob"); });
  ASSERT_TRUE(eventually([&] { return bob.loop.callSync([&] { return again->state()->loaded; }); }));
  const auto chat = bob.loop.callSync([&] { return again->getChatWithId("Alice"); });
  ASSERT_TRUE(chat);
  ASSERT_EQ(chat->msgLists.size(), 1u);
  EXPECT_EQ(chat->msgLists[0].msg, "kept");
  // The second controller is released on Bob's loop, where it was built.
  bob.loop.callSync([&] { again.reset(); });
}

}  // namespace
}  // namespace kestrow::e2e
