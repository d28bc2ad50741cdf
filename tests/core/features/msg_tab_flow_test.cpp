#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/features/chat/chat_routes.h"
#include "core/features/pairing/pairing_routes.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/no_reveal.h"
#include "support/run_on.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace kestrow {
namespace {

using testing::NoReveal;
using testing::runOn;

Device peer(const std::string& id) {
  // Nobody listens on port 1 of loopback.
  return Device{.id = id, .ip = "127.0.0.1", .version = "2.1", .port = 1, .https = false, .alias = id};
}

MsgInfo receivedText(const std::string& author, std::int64_t at, bool read) {
  MsgInfo m;
  m.uuid = author;
  m.alias = author;
  m.id = at;
  m.sendTime = at;
  m.isRead = read ? 1 : 0;
  m.msg = "text " + std::to_string(at);
  m.isMine = 1;
  m.ip = "127.0.0.1";
  return m;
}

// The message tab's flow over a real chat controller of a headless app core: three chats, the newest
// conversation first ("b"), with unread texts in "c".
class MsgTabFlowTest : public ::testing::Test {
 protected:
  MsgTabFlowTest() {
    loop.start();
    loop.callSync([&] {
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui, testing::HeadlessAppSetup{.home = root.path(), .downloads = root.path() / "received"});
      auto& chats = app->features->chats();
      chats.addDevice({peer("a"), peer("b"), peer("c")}, false);
      chats.addMsgInfo(receivedText("c", 1'000, false));
      chats.addMsgInfo(receivedText("a", 2'000, true));
      chats.addMsgInfo(receivedText("b", 3'000, true));
      tab = app->features->chat().createTab(std::make_shared<NoReveal>());
      tab->start();
    });
  }
  ~MsgTabFlowTest() override {
    loop.callSync([&] {
      tab->dispose();
      tab.reset();
      app->features->shutdown();
      app.reset();
    });
    loop.stop();
  }

  std::shared_ptr<const MsgTabState> state() {
    return loop.callSync([&] { return tab->state(); });
  }
  std::vector<std::string> chatIds() {
    std::vector<std::string> ids;
    // Held for the loop: the core may publish the next state meanwhile, freeing this one.
    const auto shown = state();
    for (const auto& chat : shown->chats->chats) ids.push_back(chat->uuid);
    return ids;
  }
  void fire(const char* event) {
    loop.callSync([&] { EventBusUtil::getInstance().fire(AnyEvent{event, {}}); });
  }

  testing::TempDir root{"kestrow-msg-tab"};
  CoreLoop loop;
  testing::FakeUiPort ui;
  std::unique_ptr<testing::HeadlessApp> app;
  std::shared_ptr<MsgTabFlow> tab;
};

TEST_F(MsgTabFlowTest, deleting_the_open_chat_asks_first_and_opens_the_first_of_the_rest) {
  const auto first = chatIds().front();
  ASSERT_EQ(state()->selected, first);
  // Dismissed: nothing goes.
  runOn(loop, tab->delDeviceItem(first));
  EXPECT_EQ(chatIds().size(), 3u);
  EXPECT_EQ(loop.callSync([&] { return ui.names("dialog"); }),
            std::vector<std::string>{std::string(chatRoutes::delMsgRecordDialog.name())});

  loop.callSync([&] { ui.answers = {true}; });
  runOn(loop, tab->delDeviceItem(first));
  const auto rest = chatIds();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), first), 0);
  EXPECT_EQ(state()->selected, rest.front());
}

TEST_F(MsgTabFlowTest, deleting_a_message_asks_and_leaves_the_others_of_the_chat) {
  loop.callSync([&] { tab->selectChat("b"); });
  loop.callSync([&] { app->features->chats().addMsgInfo(receivedText("b", 4'000, true)); });
  loop.callSync([&] { ui.answers = {true}; });
  runOn(loop, tab->deleteMessage(3'000));
  const auto* chat = state()->chats->find("b");
  ASSERT_NE(chat, nullptr);
  ASSERT_EQ(chat->msgLists.size(), 1u);
  EXPECT_EQ(chat->msgLists[0].id, 4'000);
}

TEST_F(MsgTabFlowTest, the_tabs_events_scroll_to_unread_and_close_the_code_dialog_at_the_top) {
  const int unreadRow = loop.callSync([&] { return app->features->chats().state()->unreadIndex; });
  ASSERT_GE(unreadRow, 0);
  EXPECT_EQ(state()->chats->chats.at(static_cast<std::size_t>(unreadRow))->uuid, "c");
  const int revision = state()->scrollRevision;
  fire(events::scrollToUnread);
  ASSERT_TRUE(testing::waitUntil([&] { return state()->scrollRevision == revision + 1; }));
  EXPECT_EQ(state()->scrollRow, unreadRow);

  fire(events::closeQrDialog);
  ASSERT_TRUE(testing::waitUntil([&] { return state()->scrollRevision == revision + 2; }));
  EXPECT_EQ(state()->scrollRow, 0);
  // The pairing screens hear the event too; the tab closes its own dialog once.
  const auto closed = loop.callSync([&] { return ui.names("close"); });
  EXPECT_EQ(std::count(closed.begin(), closed.end(), pairingRoutes::myCodeDialog.id.str()), 1);

  // A disposed tab hears nothing more.
  loop.callSync([&] { tab->dispose(); });
  fire(events::scrollToUnread);
  loop.callSync([] {});
  EXPECT_EQ(state()->scrollRevision, revision + 2);
}

// A text into the open chat is read as it arrives (stored once, read); the tab's refresh event then
// has nothing to mark, and it never reads a chat that is not open.
TEST_F(MsgTabFlowTest, opening_a_chat_reads_it_and_texts_into_the_open_one_arrive_read) {
  loop.callSync([&] {
    tab->setOnScreen(true);
    tab->selectChat("c");
  });
  EXPECT_EQ(state()->selected, "c");
  EXPECT_FALSE(state()->chats->find("c")->hasUnreadMsg());
  loop.callSync([&] { app->features->chats().addMsgInfo(receivedText("c", 5'000, false)); });
  EXPECT_FALSE(loop.callSync([&] { return app->features->chats().state()->find("c")->hasUnreadMsg(); }));
  loop.callSync([&] { app->features->chats().addMsgInfo(receivedText("a", 6'000, false)); });
  fire(events::refreshChatPage);
  loop.callSync([] {});
  EXPECT_TRUE(loop.callSync([&] { return app->features->chats().state()->find("a")->hasUnreadMsg(); }));
  EXPECT_EQ(loop.callSync([&] { return app->features->chats().state()->allUnread; }), 1);
  // An unknown chat opens nothing.
  loop.callSync([&] { tab->selectChat("nobody"); });
  EXPECT_EQ(state()->selected, "c");
}

// The open chat counts as read only while the person can see it (the view says when: the chat tab
// shown, no page over it, the window neither minimised nor hidden). Texts into it meanwhile stay
// unread, the refresh after each stored text included, and coming back to it reads them.
TEST_F(MsgTabFlowTest, texts_into_the_open_chat_stay_unread_while_it_is_off_screen_and_are_read_on_return) {
  const auto chats = [&] { return loop.callSync([&] { return app->features->chats().state(); }); };
  const auto addAndRefresh = [&](const std::string& author, std::int64_t at) {
    loop.callSync([&] { app->features->chats().addMsgInfo(receivedText(author, at, false)); });
    fire(events::refreshChatPage);
    loop.callSync([] {});
  };
  // Built before it was shown: the first chat is open but nothing is read.
  ASSERT_EQ(state()->selected, "b");
  addAndRefresh("b", 5'000);
  EXPECT_TRUE(chats()->find("b")->hasUnreadMsg());
  EXPECT_EQ(state()->selected, "b");
  loop.callSync([&] { tab->setOnScreen(true); });
  EXPECT_FALSE(chats()->find("b")->hasUnreadMsg());
  EXPECT_TRUE(chats()->find("c")->hasUnreadMsg()) << "only the open chat is read";

  loop.callSync([&] { tab->selectChat("c"); });
  EXPECT_EQ(chats()->allUnread, 0);
  loop.callSync([&] { tab->setOnScreen(false); });
  addAndRefresh("c", 6'000);
  EXPECT_EQ(chats()->allUnread, 1);
  EXPECT_EQ(state()->selected, "c");
  // Shown again: what came meanwhile is read, and texts arrive read once more.
  loop.callSync([&] { tab->setOnScreen(true); });
  EXPECT_EQ(chats()->allUnread, 0);
  addAndRefresh("c", 7'000);
  EXPECT_EQ(chats()->allUnread, 0);
  // A tab that is gone shows nothing.
  loop.callSync([&] {
    tab->dispose();
    tab->setOnScreen(true);
  });
  addAndRefresh("c", 8'000);
  EXPECT_EQ(chats()->allUnread, 1);
}

}  // namespace
}  // namespace kestrow
