#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "bridge/route_table.h"
#include "core/chat/chat_database.h"
#include "pages/chat/msg_tab/chat_pages.h"
#include "pages/chat/msg_tab/msg_tab_view_model.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/no_reveal.h"
#include "support/quick_items.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace kestrow {
namespace {

using testing::NoReveal;

namespace fs = std::filesystem;

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "kestrow_tests_ui_chat";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* app = new QGuiApplication(argc, argv);
  return *app;
}

void click(QQuickWindow& window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
  ASSERT_NE(item, nullptr);
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&window, button, {}, centre.toPoint());
}

MsgInfo message(const std::string& author, std::int64_t at, std::string text, bool received,
                bool read = true) {
  MsgInfo m;
  m.uuid = author;
  m.alias = author;
  m.id = at;
  m.sendTime = at;
  m.isRead = read ? 1 : 0;
  m.msg = std::move(text);
  m.isMine = received ? 1 : 0;
  m.ip = "127.0.0.1";
  return m;
}

// The message tab over a real chat controller of a headless app core, with two chats: a phone that
// wrote a few texts (two unread) and a computer without messages.
class MsgTabView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { application(); }

  void SetUp() override {
    loop.start();
    loop.callSync([&] {
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui, testing::HeadlessAppSetup{.home = root.path(), .downloads = root.path() / "received"});
      auto& chats = app->features->chats();
      // Nobody listens on port 1 of loopback: a text to these peers fails at once.
      chats.addDevice({Device{.id = "phone",
                              .ip = "127.0.0.1",
                              .version = "2.1",
                              .port = 1,
                              .https = false,
                              .alias = "Pixel of Mira",
                              .deviceModel = "Pixel 7",
                              .deviceType = DeviceType::mobile},
                       Device{.id = "mac",
                              .ip = "127.0.0.1",
                              .version = "2.1",
                              .port = 1,
                              .https = false,
                              .alias = "Studio",
                              .deviceModel = "macOS",
                              .deviceType = DeviceType::desktop}},
                      true);
      const std::int64_t now = Clock::system().nowMillis();
      const std::string own = chats.ownUuid();
      chats.addMsgInfo(message("phone", now - 3'600'000, "Are you coming to the rehearsal tonight?", true));
      auto mine = message(own, now - 3'000'000, "Yes, around eight. Shall I bring the music stand?", false);
      chats.recordOwnMessage("phone", mine);
      auto failed = message(own, now - 2'900'000, "And the spare strings", false);
      failed.isSendSuccess = 0;
      chats.recordOwnMessage("phone", failed);
      chats.addMsgInfo(message("phone", now - 60'000, "Please do! See you there", true, false));
      chats.addMsgInfo(message("phone", now - 30'000, "مرحبا، هل وصلت؟", true, false));
    });
    flow = loop.callSync([&] { return app->features->chat().createTab(reveal); });
    auto& qml = appQml();
    vm = std::make_unique<MsgTabViewModel>(
        &loop, flow, [&qml](const char* key) { return qml.tr.text(QString::fromUtf8(key)); },
        [&qml](std::string_view key) {
          return qml.tr.text(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))).toStdString();
        },
        SendTabViewModel::Deps{.loop = &loop, .feature = &app->features->send(), .devices = false});
    window.resize(912, 740);
    QQmlComponent component(&qml.engine, RouteTable::resource("pages/chat/msg_tab/MsgTab.qml"));
    tab.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue(static_cast<QObject*>(vm.get()))}})));
    ASSERT_TRUE(tab) << component.errorString().toStdString();
    tab->setParentItem(window.contentItem());
    tab->setSize(QSizeF(912, 740));
    window.show();
    ASSERT_TRUE(testing::waitUntil([&] {
      QCoreApplication::processEvents();
      return find("chatTile1") != nullptr && find("message4") != nullptr;
    }));
  }

  void TearDown() override {
    tab.reset();
    vm.reset();
    loop.callSync([&] {
      flow.reset();
      app->transfer().sender().clearAllSessions();
      app->features->shutdown();
      app.reset();
    });
    loop.stop();
    auto& qml = appQml();
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
    qml.warnings.clear();
  }

  QQuickItem* find(const char* name) { return testing::findItem(window.contentItem(), name); }
  QString textOf(const char* name) {
    auto* item = find(name);
    return item ? item->property("text").toString() : QString();
  }

  testing::TempDir root;
  CoreLoop loop;
  testing::FakeUiPort ui;
  std::unique_ptr<testing::HeadlessApp> app;
  std::shared_ptr<NoReveal> reveal = std::make_shared<NoReveal>();
  std::shared_ptr<MsgTabFlow> flow;
  std::unique_ptr<MsgTabViewModel> vm;
  QQuickWindow window;
  std::unique_ptr<QQuickItem> tab;
};

TEST_F(MsgTabView, opens_the_first_chat_marked_read_with_its_conversation_and_failure_button) {
  EXPECT_EQ(textOf("chatTitle"), "Pixel of Mira");
  EXPECT_EQ(vm->property("hasSelection").toBool(), true);
  auto* messages = qobject_cast<QAbstractItemModel*>(vm->messages());
  ASSERT_EQ(messages->rowCount(), 5);
  EXPECT_EQ(messages->data(messages->index(0, 0), MessageListModel::TextRole).toString(), "مرحبا، هل وصلت؟");
  EXPECT_TRUE(messages->data(messages->index(2, 0), MessageListModel::FailedRole).toBool());
  // Opening the chat read its messages: no unread left anywhere.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return loop.callSync([&] { return app->features->chats().state()->allUnread == 0; }); }));
}

TEST_F(MsgTabView, a_tap_on_a_tile_opens_that_chat_and_a_text_to_an_unreachable_peer_fails_visibly) {
  QCoreApplication::processEvents();
  click(window, find("chatTile1"));
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return textOf("chatTitle") == "Studio";
  }));
  auto* input = find("messageInput");
  ASSERT_NE(input, nullptr);
  input->setProperty("text", "anyone there?");
  click(window, find("sendButton"));
  auto* messages = qobject_cast<QAbstractItemModel*>(vm->messages());
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return messages->rowCount() == 1;
  }));
  EXPECT_TRUE(messages->data(messages->index(0, 0), MessageListModel::FailedRole).toBool());
  EXPECT_EQ(input->property("text").toString(), "");
}

TEST_F(MsgTabView, the_chats_keep_a_third_and_the_conversation_with_its_input_fits_beside_them) {
  QCoreApplication::processEvents();
  auto* chats = find("chatsColumn");
  ASSERT_NE(chats, nullptr);
  EXPECT_NEAR(chats->width(), tab->width() / 3, 1.0);
  // The hint's pill holds every line of it.
  auto* hint = find("hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_LE(hint->y() + hint->property("contentHeight").toReal(), hint->parentItem()->height());
  const QRectF inside(0, 0, tab->width(), tab->height());
  for (const char* name : {"conversation", "messageInput", "sendButton", "chatTitle", "moreButton"}) {
    auto* item = find(name);
    ASSERT_NE(item, nullptr) << name;
    const QRectF box = item->mapRectToItem(tab.get(), QRectF(0, 0, item->width(), item->height()));
    EXPECT_TRUE(inside.contains(box)) << name << " lies outside the tab";
    EXPECT_GE(box.left(), chats->width()) << name << " overlaps the chats";
  }
}

TEST_F(MsgTabView, sending_nothing_asks_for_content) {
  click(window, find("sendButton"));
  ASSERT_TRUE(testing::waitUntil([&] { return loop.callSync([&] { return !ui.names("toast").empty(); }); }));
}

// What waits in the send selection shows over the conversation, in the chat tab's form: headed, with
// its own close, without share, add or corner close, and on the lower grid; it goes with the
// selection.
TEST_F(MsgTabView, the_send_selection_shows_over_the_conversation_headed_and_on_the_lower_grid) {
  QCoreApplication::processEvents();
  auto* panel = find("chatSelection");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  const auto select = [&](std::vector<std::string> texts) {
    loop.callSync([&] {
      auto& selection = app->transfer().sendSelection();
      selection.dispatch(ClearSelectionAction{});
      for (auto& text : texts) selection.dispatch(AddMessageAction{std::move(text), std::nullopt});
    });
  };
  const auto shows = [&](const char* name) {
    auto* item = testing::findItem(panel, name);
    return item != nullptr && item->isVisible();
  };
  const auto gridHeight = [&] { return testing::findItem(panel, "selectionGrid")->height(); };
  select({"the set list", "the parts"});
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return panel->isVisible();
  }));
  EXPECT_EQ(testing::findItem(panel, "selectionTitle")->property("text").toString(), "Files to be sent");
  EXPECT_TRUE(shows("dropSelectionButton"));
  EXPECT_TRUE(shows("editButton"));
  for (const char* absent : {"shareLinkButton", "addButton", "clearButton"})
    EXPECT_FALSE(shows(absent)) << absent;
  EXPECT_EQ(gridHeight(), 45);
  for (const auto& step : {std::pair{4, 90}, std::pair{6, 120}, std::pair{20, 120}}) {
    select(std::vector<std::string>(static_cast<std::size_t>(step.first), "a line"));
    EXPECT_TRUE(testing::waitUntil([&] {
      QCoreApplication::processEvents();
      return gridHeight() == step.second;
    })) << step.first
        << " items: " << gridHeight();
  }
  // Over the messages, under the conversation's header, and clear of the picker buttons, the input
  // and Send.
  const auto box = [&](QQuickItem* item) {
    return item->mapRectToItem(tab.get(), QRectF(0, 0, item->width(), item->height()));
  };
  const QRectF card = box(testing::findItem(panel, "selectionPanel"));
  EXPECT_GE(card.top(), box(find("moreButton")).bottom());
  EXPECT_GE(card.left(), box(find("conversation")).left());
  for (const char* below : {"pickButton0", "messageInput", "sendButton"})
    EXPECT_LE(card.bottom(), box(find(below)).top()) << below;
  select({});
  EXPECT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return !panel->isVisible();
  }));
}

// The open conversation follows its chat in place: a text that arrives becomes a new first row and
// the rows the view shows stay (a reset would throw a reader of older messages back to the newest);
// a deleted message starts the list again.
TEST_F(MsgTabView, a_text_that_arrives_is_added_to_the_open_conversation_without_starting_it_again) {
  auto* messages = qobject_cast<QAbstractItemModel*>(vm->messages());
  ASSERT_EQ(messages->rowCount(), 5);
  QSignalSpy resets(messages, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(messages, &QAbstractItemModel::rowsInserted);
  const std::int64_t at = Clock::system().nowMillis();
  loop.callSync(
      [&] { app->features->chats().addMsgInfo(message("phone", at, "one more thing", true, false)); });
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return messages->rowCount() == 6;
  }));
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 0);
  EXPECT_EQ(messages->data(messages->index(0, 0), MessageListModel::TextRole).toString(), "one more thing");
  EXPECT_EQ(messages->data(messages->index(1, 0), MessageListModel::TextRole).toString(), "مرحبا، هل وصلت؟");
  EXPECT_TRUE(messages->data(messages->index(3, 0), MessageListModel::FailedRole).toBool());

  loop.callSync([&] { app->features->chats().deleteMsgInfo("phone", at); });
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return messages->rowCount() == 5;
  }));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(messages->data(messages->index(0, 0), MessageListModel::TextRole).toString(), "مرحبا، هل وصلت؟");
}

// A text from the chat further down takes it to the top with its preview, and the tiles the list had
// built are the ones it shows after (the list built afresh on every text kept its views and
// grew without end under many devices' texts).
TEST_F(MsgTabView, a_text_from_another_chat_moves_its_tile_to_the_top_without_building_the_tiles_again) {
  QCoreApplication::processEvents();
  QQuickItem* phoneTile = find("chatTile0");
  QQuickItem* macTile = find("chatTile1");
  ASSERT_NE(phoneTile, nullptr);
  ASSERT_NE(macTile, nullptr);
  ASSERT_EQ(testing::findItem(macTile, "alias")->property("text").toString(), "Studio");
  loop.callSync([&] {
    app->features->chats().addMsgInfo(
        message("mac", Clock::system().nowMillis(), "the score is on my desk", true, false));
  });
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return find("chatTile0") == macTile;
  })) << "the tiles were built again";
  EXPECT_EQ(find("chatTile1"), phoneTile);
  EXPECT_EQ(testing::findItem(macTile, "preview")->property("text").toString(), "the score is on my desk");
  // The open chat stays the phone's, marked as open in its tile.
  EXPECT_EQ(textOf("chatTitle"), "Pixel of Mira");
  EXPECT_TRUE(phoneTile->property("selected").toBool());
  EXPECT_FALSE(macTile->property("selected").toBool());
}

// Texts into the open chat count as read only while the person can see it: the view tells its flow
// when the tab is hidden, its window minimised or a page stands over it, and coming back reads what
// came meanwhile (the refresh after each stored text reads nothing while away).
TEST_F(MsgTabView, texts_into_the_open_chat_wait_unread_while_the_tab_is_hidden_minimised_or_covered) {
  const auto unread = [&] {
    return loop.callSync([&] { return app->features->chats().state()->allUnread; });
  };
  ASSERT_TRUE(testing::waitUntil([&] { return unread() == 0; }));
  struct Away {
    const char* name;
    std::function<void()> leave;
    std::function<void()> comeBack;
    // Whether the view itself still sees the tab shown: the navigator tells the view model of pages.
    bool viewShown;
  };
  const std::vector<Away> ways{
      {"tab hidden", [&] { tab->setVisible(false); }, [&] { tab->setVisible(true); }, false},
      {"window minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }, false},
      {"page over the home page", [&] { vm->setCovered(true); }, [&] { vm->setCovered(false); }, true}};
  std::int64_t at = Clock::system().nowMillis();
  for (const auto& away : ways) {
    SCOPED_TRACE(away.name);
    away.leave();
    ASSERT_TRUE(testing::waitUntil([&] {
      QCoreApplication::processEvents();
      return tab->property("shown").toBool() == away.viewShown;
    }));
    loop.callSync([&] {
      app->features->chats().addMsgInfo(message("phone", ++at, "while you were away", true, false));
      EventBusUtil::getInstance().fire(AnyEvent{events::refreshChatPage, {}});
    });
    loop.callSync([] {});
    EXPECT_EQ(unread(), 1);
    EXPECT_EQ(textOf("chatTitle"), "Pixel of Mira");
    away.comeBack();
    EXPECT_TRUE(testing::waitUntil([&] {
      QCoreApplication::processEvents();
      return unread() == 0;
    }));
  }
}

// The screenshots of a conversation in docs/ are made by this test when KESTROW_DOCS_DIR names the
// folder: light and dark, English, Arabic and Chinese.
TEST_F(MsgTabView, screenshots_of_a_conversation) {
  const QString docs = qEnvironmentVariable("KESTROW_DOCS_DIR");
  if (docs.isEmpty()) GTEST_SKIP() << "KESTROW_DOCS_DIR not set";
  // A third chat with a name longer than its tile and more unread texts than the badge counts.
  loop.callSync([&] {
    auto& chats = app->features->chats();
    chats.addDevice({Device{.id = "tablet",
                            .ip = "127.0.0.2",
                            .version = "2.1",
                            .port = 1,
                            .https = false,
                            .alias = "The rehearsal room tablet by the piano on the second floor",
                            .deviceModel = "Galaxy Tab S9 Ultra",
                            .deviceType = DeviceType::mobile}},
                    true);
    const std::int64_t longAgo = Clock::system().nowMillis() - 86'400'000;
    for (int i = 0; i < 120; ++i)
      chats.addMsgInfo(message("tablet", longAgo + i, "Room booked for " + std::to_string(i), true, false));
    // A long text with a word longer than a bubble, in the open chat.
    chats.addMsgInfo(message("phone", Clock::system().nowMillis() - 10'000,
                             "The score is at https://example.invalid/scores/"
                             "rehearsal-2026-12-16-eight-pm-final-version-with-the-new-bridge.pdf — "
                             "print two copies please, one for the cello and one for the viola.",
                             true));
  });
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::processEvents();
    return find("chatTile2") != nullptr && find("message5") != nullptr;
  }));
  auto* chatRows = qobject_cast<QAbstractItemModel*>(vm->chats());
  for (int row = 0; row < chatRows->rowCount(); ++row) {
    const auto at = chatRows->index(row, 0);
    if (chatRows->data(at, ChatListModel::UuidRole).toString() == "tablet") {
      EXPECT_EQ(chatRows->data(at, ChatListModel::BadgeTextRole).toString(), "99+");
    }
  }
  auto& qml = appQml();
  for (const auto& [tag, locale] :
       {std::pair{"en", AppLocale::en}, std::pair{"ar", AppLocale::ar}, std::pair{"zh", AppLocale::zhCn}}) {
    qml.settings.setLocale(locale);
    // Mirrored as the window mirrors its pages for a right-to-left language.
    QQmlProperty(tab.get(), "LayoutMirroring.enabled", qmlContext(tab.get())).write(locale == AppLocale::ar);
    QQmlProperty(tab.get(), "LayoutMirroring.childrenInherit", qmlContext(tab.get())).write(true);
    for (const bool dark : {false, true}) {
      qml.shell.theme().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
      QTest::qWait(200);
      const QImage shot = window.grabWindow();
      ASSERT_TRUE(shot.save(docs + "/chat-conversation-" + tag + (dark ? "-dark" : "-light") + ".png"));
    }
  }
  qml.settings.setLocale(AppLocale::en);
  qml.shell.theme().setThemeMode(ThemeMode::system);
}

}  // namespace
}  // namespace kestrow
