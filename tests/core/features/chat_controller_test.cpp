#include "core/features/chat/chat_controller.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <fstream>
#include <mutex>

#include "core/chat/chat_database.h"
#include "core/chat/sqlite_connection.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/log_util.h"
#include "core/runtime/logger.h"
#include "support/run_on.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::runOn;
using testing::TempDir;

Device device(std::string id, std::string ip = "10.0.0.2", std::int64_t scanTime = 0) {
  return Device{.id = std::move(id),
                .ip = std::move(ip),
                .version = "2.1",
                .port = 7826,
                .https = true,
                .fingerprint = "fp",
                .alias = "Peer",
                .deviceModel = "Pixel",
                .deviceType = DeviceType::mobile,
                .scanTime = scanTime};
}

MsgInfo received(std::string author, std::int64_t id) {
  MsgInfo m;
  m.uuid = std::move(author);
  m.alias = "Peer";
  m.id = id;
  m.sendTime = id;
  m.isRead = 0;
  m.msg = "hello";
  m.isMine = 1;
  m.ip = "10.0.0.9";
  m.deviceType = 1;
  return m;
}

class ChatControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.start();
    open();
  }
  void TearDown() override {
    loop.callSync([&] { controller.reset(); });
    loop.stop();
  }

  void open() {
    loop.callSync([&] {
      controller = std::make_unique<ChatController>(
          loop.context().get_executor(), std::make_shared<ChatStoreWorker>(dir / ChatDatabase::fileName),
          "me", clock);
    });
    runOn(loop, controller->getChatList());
  }
  // Everything written so far, as a fresh controller reads it back.
  void reopen() {
    runOn(loop, controller->flush());
    loop.callSync([&] { controller.reset(); });
    open();
  }
  template <class Fn>
  auto onLoop(Fn fn) {
    return loop.callSync([&] { return fn(*controller); });
  }
  std::shared_ptr<const ChatListState> state() {
    return loop.callSync([&] { return controller->state(); });
  }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    // Held for the loop: the core may publish the next state meanwhile, freeing this one.
    const auto shown = state();
    for (const auto& c : shown->chats) out.push_back(c->uuid);
    return out;
  }

  TempDir dir;
  FakeClock clock;
  CoreLoop loop;
  std::unique_ptr<ChatController> controller;
};

TEST_F(ChatControllerTest, a_text_from_an_unknown_sender_makes_an_online_chat_with_one_unread) {
  onLoop([](ChatController& c) { c.addMsgInfo(received("peer", 10)); });
  auto s = state();
  ASSERT_EQ(s->chats.size(), 1u);
  const auto& chat = *s->chats[0];
  EXPECT_EQ(chat.version, "0");
  EXPECT_EQ(chat.port, 7826);
  EXPECT_EQ(chat.https, 1);
  EXPECT_EQ(chat.fingerprint, "");
  EXPECT_EQ(chat.isOnline, 1);
  EXPECT_EQ(chat.ip, "10.0.0.9");
  EXPECT_EQ(s->allUnread, 1);
  EXPECT_EQ(s->unreadIndex, 0);

  onLoop([](ChatController& c) { c.addMsgInfo(received("peer", 11)); });
  EXPECT_EQ(state()->chats[0]->msgLists.front().id, 11);
  EXPECT_EQ(state()->allUnread, 2);
  reopen();
  EXPECT_EQ(state()->chats[0]->msgLists.size(), 2u);
  EXPECT_EQ(state()->allUnread, 2);
}

TEST_F(ChatControllerTest, a_known_author_gives_the_new_chat_its_port_scheme_and_fingerprint) {
  auto author = device("peer", "10.0.0.9");
  author.port = 4000;
  author.https = false;
  onLoop([&](ChatController& c) { c.addMsgInfo(received("peer", 10), &author); });
  const auto chat = state()->chats.at(0);
  EXPECT_EQ(chat->port, 4000);
  EXPECT_EQ(chat->https, 0);
  EXPECT_EQ(chat->fingerprint, "fp");
}

TEST_F(ChatControllerTest, the_own_device_and_devices_without_an_id_never_become_chats) {
  onLoop([](ChatController& c) {
    c.addDevice({device("me"), device(""), device("peer")}, false);
    c.addMsgInfo(received("me", 1));
    c.updateChat(ChatModel::toChatModel(device(""), nullptr, 0));
  });
  EXPECT_EQ(ids(), (std::vector<std::string>{"peer"}));
}

TEST_F(ChatControllerTest, discovery_sets_who_is_online_by_keep_online) {
  struct Case {
    const char* name;
    bool keepOnline;
    std::int64_t otherOnline;
  };
  for (const auto& c : {Case{"a full scan turns the others offline", false, 0},
                        Case{"a single registration keeps the others", true, 1}}) {
    onLoop([&](ChatController& ctl) {
      const auto before = ctl.state();
      for (const auto& chat : before->chats) ctl.deleteChat(chat->uuid);
      ctl.addDevice({device("a"), device("b")}, false);
      ctl.addDevice({device("a")}, c.keepOnline);
    });
    auto b = loop.callSync([&] { return controller->getChatWithId("b"); });
    EXPECT_EQ(b->isOnline, c.otherOnline) << c.name;
    EXPECT_EQ(loop.callSync([&] { return controller->getChatWithId("a"); })->isOnline, 1) << c.name;
  }
}

TEST_F(ChatControllerTest, the_placeholder_of_a_stopped_server_turns_its_chat_offline) {
  auto stopped = device("a");
  stopped.alias = "-";
  stopped.port = -1;
  onLoop([&](ChatController& c) {
    c.addDevice({device("a")}, false);
    c.addDevice({stopped}, true);
  });
  EXPECT_EQ(state()->chats.at(0)->isOnline, 0);
}

TEST_F(ChatControllerTest, a_paired_device_stands_first_until_the_next_change) {
  onLoop([](ChatController& c) {
    c.addMsgInfo(received("talker", 10));
    c.addDevice({device("paired", "10.0.0.3", 5)}, true);
  });
  EXPECT_EQ(ids().front(), "paired");
  onLoop([](ChatController& c) { c.addMsgInfo(received("talker", 11)); });
  EXPECT_EQ(ids().front(), "talker");
  EXPECT_EQ(state()->chats[1]->scanTime, 0);
}

TEST_F(ChatControllerTest, deleting_recomputes_the_unread_counters) {
  onLoop([](ChatController& c) {
    c.addDevice({device("quiet")}, false);
    c.addMsgInfo(received("loud", 1));
    c.addMsgInfo(received("loud", 2));
    c.addMsgInfo(received("other", 3));
  });
  EXPECT_EQ(state()->allUnread, 3);
  onLoop([](ChatController& c) { c.deleteMsgInfo("loud", 2); });
  EXPECT_EQ(state()->allUnread, 2);
  onLoop([](ChatController& c) { c.deleteChat("loud"); });
  EXPECT_EQ(state()->allUnread, 1);
  EXPECT_EQ(ids(), (std::vector<std::string>{"other", "quiet"}));
  EXPECT_EQ(state()->unreadIndex, 0);
  onLoop([](ChatController& c) { c.readAllMsg("other"); });
  EXPECT_EQ(state()->allUnread, 0);
  EXPECT_EQ(state()->unreadIndex, -1);
  reopen();
  EXPECT_EQ(ids(), (std::vector<std::string>{"other", "quiet"}));
  EXPECT_EQ(state()->allUnread, 0);
}

TEST_F(ChatControllerTest, deleting_a_message_removes_every_message_of_that_id) {
  onLoop([](ChatController& c) {
    c.addMsgInfo(received("peer", 7));
    c.addMsgInfo(received("peer", 7));
    c.addMsgInfo(received("peer", 8));
    c.deleteMsgInfo("peer", 7);
  });
  ASSERT_EQ(state()->chats[0]->msgLists.size(), 1u);
  EXPECT_EQ(state()->chats[0]->msgLists[0].id, 8);
}

TEST_F(ChatControllerTest, a_resent_message_keeps_its_place_until_the_new_outcome_replaces_it) {
  MsgInfo mine = received("me", 5);
  mine.isMine = 0;
  mine.isRead = 1;
  mine.isSendSuccess = 0;
  onLoop([&](ChatController& c) {
    c.addDevice({device("peer")}, false);
    c.recordOwnMessage("peer", mine);
  });
  EXPECT_EQ(state()->chats[0]->isOnline, 0);
  ASSERT_EQ(state()->chats[0]->msgLists.size(), 1u);
  mine.isSendSuccess = 1;
  mine.sendTime = 99;
  onLoop([&](ChatController& c) { c.recordOwnMessage("peer", mine); });
  ASSERT_EQ(state()->chats[0]->msgLists.size(), 1u);
  EXPECT_EQ(state()->chats[0]->msgLists[0].sendTime, 99);
  EXPECT_EQ(state()->chats[0]->isOnline, 1);
}

TEST_F(ChatControllerTest, the_list_is_in_chat_order_after_every_change) {
  onLoop([](ChatController& c) {
    c.addDevice({device("online-empty"), device("offline")}, false);
    c.addMsgInfo(received("offline", 1));
  });
  // A message marks its author online: both online now, the one with messages first.
  EXPECT_EQ(ids(), (std::vector<std::string>{"offline", "online-empty"}));
  onLoop([](ChatController& c) { c.addDevice({device("online-empty")}, false); });
  EXPECT_EQ(ids(), (std::vector<std::string>{"online-empty", "offline"}));
}

TEST_F(ChatControllerTest, a_received_file_joins_the_senders_chat_or_makes_one) {
  MsgInfo file = received("peer", 4);
  file.msgType = MsgInfo::file;
  file.msg = "/tmp/a.txt";
  file.fileName = "a.txt";
  onLoop([&](ChatController& c) { c.recordReceivedFile(device("peer"), file); });
  ASSERT_EQ(state()->chats.size(), 1u);
  EXPECT_EQ(state()->chats[0]->fingerprint, "fp");
  EXPECT_EQ(state()->chats[0]->msgLists.at(0).fileName, "a.txt");
}

TEST_F(ChatControllerTest, a_received_files_author_is_the_device_it_came_from_not_the_id_it_claims) {
  onLoop([](ChatController& c) {
    c.addDevice({device("alice", "10.0.0.2"), device("carol", "10.0.0.3")}, false);
  });
  MsgInfo file = received("carol", 4);
  file.msgType = MsgInfo::file;
  file.msg = "/tmp/b.txt";
  // The offer says Carol; the upload came from Alice's address, with no certificate proof.
  Device claimed = device("carol", "10.0.0.2");
  claimed.fingerprint.clear();
  EXPECT_TRUE(onLoop([&](ChatController& c) { return c.recordReceivedFile(claimed, file); }));
  EXPECT_EQ(state()->find("alice")->msgLists.size(), 1u);
  EXPECT_EQ(state()->find("alice")->msgLists.at(0).msg, "/tmp/b.txt");
  EXPECT_TRUE(state()->find("carol")->msgLists.empty());
  // This device's own id, or a known device's id from an unknown address without the proof of its
  // certificate, makes no message.
  for (const char* id : {"me", "carol"}) {
    Device stranger = device(id, "10.0.0.9");
    stranger.fingerprint.clear();
    EXPECT_FALSE(onLoop([&](ChatController& c) { return c.recordReceivedFile(stranger, file); })) << id;
  }
  EXPECT_EQ(state()->find("alice")->msgLists.size(), 1u);
  EXPECT_TRUE(state()->find("carol")->msgLists.empty());
}

int appendedTexts(const std::filesystem::path& file) {
  SqliteConnection raw(file);
  auto q = raw.prepare("SELECT COUNT(*) FROM msg_appends");
  q.step();
  return static_cast<int>(q.integer(0));
}

// The message tab marks the open chat read when a text has arrived; the text is stored read as it
// arrives instead, so that it is written once and never the whole conversation with it.
TEST_F(ChatControllerTest, a_text_into_the_open_chat_is_stored_read_in_one_write_of_that_text_only) {
  onLoop([](ChatController& c) { c.addMsgInfo(received("peer", 10)); });
  runOn(loop, controller->flush());
  onLoop([](ChatController& c) {
    c.readAllMsg("peer");
    c.setOpenChat("peer");
    c.addMsgInfo(received("peer", 11));
    c.readAllMsg("peer");  // what the tab's refresh event does
  });
  runOn(loop, controller->flush());
  EXPECT_EQ(state()->allUnread, 0);
  EXPECT_EQ(appendedTexts(dir / ChatDatabase::fileName), 1);
  onLoop([](ChatController& c) {
    c.setOpenChat("");
    c.addMsgInfo(received("peer", 12));
  });
  EXPECT_EQ(state()->allUnread, 1);
  reopen();
  ASSERT_EQ(state()->chats.at(0)->msgLists.size(), 3u);
  EXPECT_EQ(state()->chats[0]->msgLists[1].isRead, 1);
  EXPECT_EQ(state()->allUnread, 1);
}

TEST_F(ChatControllerTest,
       a_received_text_resolves_once_stored_and_throws_with_the_reason_when_it_cannot_be) {
  const Json body = received("peer", 20).toJson();
  EXPECT_TRUE(runOn(loop, controller->receiveText(body, ChatTextOrigin{.ip = "10.0.0.9"})));
  reopen();
  ASSERT_EQ(state()->chats.size(), 1u);

  // A store that cannot be opened at all: its folder is a file.
  std::mutex mutex;
  std::vector<std::string> lines;
  const int sink = LogRoot::addSink([&](const LogRecord& r) {
    std::lock_guard lock(mutex);
    if (r.level >= LogLevel::warning) lines.push_back(formatFileLine(r));
  });
  std::ofstream(dir / "blocked") << "a file";
  loop.callSync([&] {
    controller = std::make_unique<ChatController>(
        loop.context().get_executor(),
        std::make_shared<ChatStoreWorker>(dir / "blocked" / ChatDatabase::fileName), "me", clock);
  });
  runOn(loop, controller->getChatList());
  EXPECT_THROW(runOn(loop, controller->receiveText(body, ChatTextOrigin{.ip = "10.0.0.9"})), SqliteError);
  LogRoot::removeSink(sink);
  // Each line of the log file says why.
  for (const char* line : {"The stored chats cannot be read: ", "Writing the chats failed: "}) {
    const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(line) != std::string::npos && l.find("blocked") != std::string::npos;
    });
    EXPECT_TRUE(found) << line;
  }
}

// A chat whose stored messages cannot be read while the 59 texts appended to it can: the start shows
// the chat with those texts, and when its device writes again, the new text is stored with them, then
// and after each restart, and the damaged row stays in the store.
TEST_F(ChatControllerTest, a_text_from_a_device_whose_chat_row_cannot_be_read_keeps_the_chats_texts) {
  const auto file = dir / ChatDatabase::fileName;
  onLoop([](ChatController& c) { c.addMsgInfo(received("peer", 1)); });
  runOn(loop, controller->flush());
  for (std::int64_t id = 2; id <= 60; ++id)
    onLoop([&](ChatController& c) { c.addMsgInfo(received("peer", id)); });
  runOn(loop, controller->flush());
  loop.callSync([&] { controller.reset(); });
  ASSERT_EQ(appendedTexts(file), 59);
  {
    SqliteConnection raw(file);
    raw.exec("UPDATE chats SET msgLists = '[{\"uuid\":\"peer\",' WHERE uuid = 'peer'");
  }
  open();
  ASSERT_TRUE(state()->find("peer"));
  EXPECT_EQ(state()->find("peer")->msgLists.size(), 59u);

  ASSERT_TRUE(runOn(loop, controller->receiveText(received("peer", 61).toJson(), {.ip = "10.0.0.9"})));
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const auto chat = state()->find("peer");
    ASSERT_TRUE(chat);
    ASSERT_EQ(chat->msgLists.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(chat->msgLists[i].id, 61 - static_cast<std::int64_t>(i));
    EXPECT_EQ(state()->allUnread, 60);
    reopen();
  }
  SqliteConnection raw(file);
  auto kept = raw.prepare("SELECT msgLists FROM damaged_chats WHERE uuid = 'peer'");
  ASSERT_TRUE(kept.step());
  EXPECT_EQ(kept.text(0), "[{\"uuid\":\"peer\",");
  EXPECT_FALSE(kept.step());
}

// A text arriving during start-up, before the stored chats are read, joins the stored chat of its
// author instead of replacing its history.
TEST_F(ChatControllerTest, a_text_received_before_the_stored_chats_are_read_keeps_the_chats_history) {
  for (std::int64_t id : {1, 2, 3}) onLoop([&](ChatController& c) { c.addMsgInfo(received("peer", id)); });
  runOn(loop, controller->flush());
  loop.callSync([&] {
    controller = std::make_unique<ChatController>(
        loop.context().get_executor(), std::make_shared<ChatStoreWorker>(dir / ChatDatabase::fileName), "me",
        clock);
    // A device discovered before the read changes nothing stored either.
    controller->addDevice({device("peer", "10.0.0.9")}, true);
  });
  auto text = boost::asio::co_spawn(
      loop.context(),
      controller->receiveText(received("peer", 4).toJson(), {.ip = "10.0.0.9", .fingerprint = "fp"}),
      boost::asio::use_future);
  runOn(loop, controller->getChatList());
  ASSERT_TRUE(text.get());
  for (int pass = 0; pass < 2; ++pass) {
    const auto chat = state()->find("peer");
    ASSERT_TRUE(chat) << pass;
    ASSERT_EQ(chat->msgLists.size(), 4u) << pass;
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(chat->msgLists[i].id, 4 - static_cast<std::int64_t>(i)) << pass;
    reopen();
  }
}

// A store held by another program when the chats are first read: the start shows no chats, a text
// from a device with a stored chat is stored all the same, and once the store can be read again the
// chat shows its stored texts with the new one, then and after a restart.
TEST_F(ChatControllerTest,
       a_text_while_the_store_could_not_be_read_keeps_the_stored_texts_and_they_show_later) {
  const auto file = dir / ChatDatabase::fileName;
  for (std::int64_t id : {1, 2, 3}) onLoop([&](ChatController& c) { c.addMsgInfo(received("peer", id)); });
  reopen();
  ASSERT_EQ(state()->find("peer")->msgLists.size(), 3u);
  loop.callSync([&] {
    controller = std::make_unique<ChatController>(loop.context().get_executor(),
                                                  std::make_shared<ChatStoreWorker>(file), "me", clock);
  });
  {
    SqliteConnection other(file);
    other.exec("BEGIN EXCLUSIVE");
    // Waits out SQLite's own busy time-out.
    runOn(loop, controller->getChatList());
    other.exec("COMMIT");
  }
  EXPECT_TRUE(state()->chats.empty());
  ASSERT_TRUE(runOn(loop, controller->receiveText(received("peer", 4).toJson(), {.ip = "10.0.0.9"})));
  // The stored chats are read again after a pause.
  clock.advance(std::chrono::seconds(1));
  for (int drain = 0; drain < 100 && state()->find("peer")->msgLists.size() < 4; ++drain)
    runOn(loop, controller->flush());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const auto chat = state()->find("peer");
    ASSERT_TRUE(chat);
    ASSERT_EQ(chat->msgLists.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(chat->msgLists[i].id, 4 - static_cast<std::int64_t>(i));
    EXPECT_EQ(state()->allUnread, 4);
    reopen();
  }
}

// A store held by another program when the chats are first read, read again once it is free: what
// changes before that second read, or while it runs, shows with the stored chats then and after each
// restart, as a text's answer told its sender, and nothing written meanwhile replaces what is stored.
TEST_F(ChatControllerTest, changes_before_and_during_the_second_read_of_a_store_held_at_the_start_keep_it) {
  const Json text4 = received("peer", 4).toJson();
  const ChatTextOrigin fromPeer{.ip = "10.0.0.9"};
  struct Case {
    std::string name;
    // While the store could not be read, and then while it is read again (a text's answer comes after).
    std::function<void()> before;
    std::function<std::optional<std::future<bool>>()> during;
    // The texts of "peer" then, newest first; none: the chat is gone.
    std::optional<std::vector<std::int64_t>> texts;
    // The store is still held when `before` begins (which lets it go).
    bool heldBefore = false;
  };
  const auto receive = [&](const Json& body) { return runOn(loop, controller->receiveText(body, fromPeer)); };
  // Another program's hold on the store.
  std::optional<SqliteConnection> other;
  const std::vector<Case> cases = {
      {"a text while the second read runs", nullptr,
       [&] {
         return std::optional(boost::asio::co_spawn(loop.context(), controller->receiveText(text4, fromPeer),
                                                    boost::asio::use_future));
       },
       std::vector<std::int64_t>{4, 3, 2, 1}},
      {"a discovery while the second read runs", nullptr,
       [&] {
         onLoop([](ChatController& c) { c.addDevice({device("peer", "10.0.0.9")}, false); });
         return std::optional<std::future<bool>>();
       },
       std::vector<std::int64_t>{3, 2, 1}},
      {"two texts before the second read, which tell the device by its address only",
       [&] {
         ASSERT_TRUE(receive(text4));
         ASSERT_TRUE(receive(received("peer", 5).toJson()));
       },
       nullptr, std::vector<std::int64_t>{5, 4, 3, 2, 1}},
      {"a text deleted before the second read",
       [&] {
         ASSERT_TRUE(receive(text4));
         onLoop([](ChatController& c) { c.deleteMsgInfo("peer", 4); });
       },
       nullptr, std::vector<std::int64_t>{3, 2, 1}},
      {"the chat deleted while the second read runs", nullptr,
       [&] {
         onLoop([](ChatController& c) { c.deleteChat("peer"); });
         return std::optional<std::future<bool>>();
       },
       std::nullopt},
      {"a text refused while the store was held, sent again once it is free",
       [&] {
         EXPECT_THROW(receive(text4), SqliteError);
         other->exec("COMMIT");
         ASSERT_TRUE(receive(text4));
       },
       nullptr, std::vector<std::int64_t>{4, 3, 2, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / std::to_string(&c - cases.data()) / ChatDatabase::fileName;
    const auto openOn = [&] {
      loop.callSync([&] {
        controller = std::make_unique<ChatController>(loop.context().get_executor(),
                                                      std::make_shared<ChatStoreWorker>(file), "me", clock);
      });
    };
    openOn();
    runOn(loop, controller->getChatList());
    onLoop([](ChatController& ctl) { ctl.addDevice({device("peer", "10.0.0.9"), device("other")}, false); });
    for (std::int64_t id : {1, 2, 3}) {
      ASSERT_TRUE(runOn(loop, controller->receiveText(received("peer", id).toJson(),
                                                      {.ip = "10.0.0.9", .fingerprint = "fp"})));
    }
    runOn(loop, controller->flush());
    loop.callSync([&] { controller.reset(); });

    openOn();
    other.emplace(file);
    other->exec("BEGIN EXCLUSIVE");
    runOn(loop, controller->getChatList());  // waits out SQLite's own busy time-out
    ASSERT_TRUE(state()->chats.empty());
    if (!c.heldBefore) other->exec("COMMIT");
    if (c.before) c.before();
    // The second read, held until what happens while it runs has happened.
    other->exec("BEGIN EXCLUSIVE");
    clock.advance(std::chrono::seconds(1));
    loop.callSync([] {});
    auto answer = c.during ? c.during() : std::nullopt;
    other->exec("COMMIT");
    for (int drain = 0; drain < 200 && !state()->find("other"); ++drain) runOn(loop, controller->flush());
    if (answer) EXPECT_TRUE(answer->get());
    runOn(loop, controller->flush());
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      ASSERT_TRUE(state()->find("other"));
      const auto* peer = state()->find("peer");
      if (!c.texts) {
        EXPECT_FALSE(peer);
      } else {
        ASSERT_TRUE(peer);
        std::vector<std::int64_t> ids;
        for (const auto& m : peer->msgLists) ids.push_back(m.id);
        EXPECT_EQ(ids, *c.texts);
        // The device as stored: a text tells only its address.
        EXPECT_EQ(peer->fingerprint, "fp");
        EXPECT_EQ(peer->version, "2.1");
      }
      runOn(loop, controller->flush());
      loop.callSync([&] { controller.reset(); });
      openOn();
      runOn(loop, controller->getChatList());
    }
    loop.callSync([&] { controller.reset(); });
  }
}

}  // namespace
}  // namespace kestrow
