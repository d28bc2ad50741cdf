// The chat tab's list of chats under texts: a text tells the view of the one row it moved and changed,
// never of a new list, so the view never builds every tile again.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <functional>
#include <random>

#include "core/chat/chat_order.h"
#include "pages/chat/msg_tab/chat_list_model.h"

namespace kestrow {
namespace {

using Chats = std::vector<std::shared_ptr<const ChatModel>>;

std::string chatId(int i) {
  return "device-" + std::to_string(i);
}

// `count` online chats with one text each, the newest in the first.
Chats listedChats(int count) {
  Chats chats;
  for (int i = 0; i < count; ++i) {
    ChatModel chat;
    chat.uuid = chatId(i);
    chat.alias = "Phone " + std::to_string(i);
    chat.ip = "192.168.1." + std::to_string(10 + i);
    chat.isOnline = 1;
    MsgInfo m;
    m.uuid = chat.uuid;
    m.id = m.sendTime = 1'000'000 - i;
    m.msg = "hello";
    m.isMine = 1;
    m.isRead = 1;
    chat.msgLists.pushFront(std::move(m));
    chats.push_back(std::make_shared<const ChatModel>(std::move(chat)));
  }
  return chats;
}

std::shared_ptr<ChatModel> copyOf(const Chats& chats, const std::string& uuid) {
  for (const auto& chat : chats) {
    if (chat->uuid == uuid) return std::make_shared<ChatModel>(*chat);
  }
  return nullptr;
}

void replace(Chats& chats, std::shared_ptr<const ChatModel> chat) {
  for (auto& held : chats) {
    if (held->uuid == chat->uuid) held = chat;
  }
}

// A text from the chat `uuid` as the chats' controller files it: the chat gains the text and takes its
// place in the chat order (the newest conversation first), a chat of its own for a new device.
void textFrom(Chats& chats, const std::string& uuid, std::int64_t at) {
  auto chat = copyOf(chats, uuid);
  if (!chat) {
    chat = std::make_shared<ChatModel>();
    chat->uuid = uuid;
    chat->alias = uuid;
    chat->isOnline = 1;
    chats.push_back(chat);
  }
  MsgInfo m;
  m.uuid = uuid;
  m.id = m.sendTime = at;
  m.msg = "text at " + std::to_string(at);
  m.isMine = 1;
  chat->msgLists.pushFront(std::move(m));
  replace(chats, chat);
  ChatOrder::sort(chats);
}

// What the list view is told of a change.
struct ListSignals {
  explicit ListSignals(ChatListModel& model)
      : reset(&model, &QAbstractItemModel::modelReset),
        moved(&model, &QAbstractItemModel::rowsMoved),
        inserted(&model, &QAbstractItemModel::rowsInserted),
        removed(&model, &QAbstractItemModel::rowsRemoved),
        changed(&model, &QAbstractItemModel::dataChanged) {}
  void clear() {
    for (QSignalSpy* spy : {&reset, &moved, &inserted, &removed, &changed}) spy->clear();
  }
  // The rows the data of which changed, one per row.
  int changedRows() const {
    int rows = 0;
    for (const auto& signal : changed)
      rows += signal[1].toModelIndex().row() - signal[0].toModelIndex().row() + 1;
    return rows;
  }
  QSignalSpy reset, moved, inserted, removed, changed;
};

class ChatListUnderTexts : public ::testing::Test {
 protected:
  void show(Chats chats, const std::string& selected = "") {
    held = chats;
    auto state = std::make_shared<ChatListState>();
    state->chats = std::move(chats);
    model.setChats(state, selected);
  }
  // The list shows the chats in their order, each under its name and with its newest text.
  void expectShows(const Chats& chats) {
    ASSERT_EQ(model.rowCount(), static_cast<int>(chats.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
      const auto& chat = *chats[static_cast<std::size_t>(row)];
      ASSERT_EQ(model.data(model.index(row), ChatListModel::UuidRole).toString().toStdString(), chat.uuid)
          << "row " << row;
      ASSERT_EQ(model.data(model.index(row), ChatListModel::PreviewRole).toString().toStdString(),
                chat.msgLists.front().msg)
          << "row " << row;
    }
  }

  ChatListModel model{[](const char*) { return QString(); }};
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  ListSignals told{model};
  Chats held;
};

struct ListChange {
  const char* what;
  std::function<void(Chats&)> change;
  int moved, inserted, removed, changedRows;
};

TEST_F(ChatListUnderTexts, each_change_of_the_chats_is_told_as_the_rows_it_touched) {
  const std::vector<ListChange> changes = {
      {"a text from a chat far down the list moves it to the top, changed",
       [](Chats& c) { textFrom(c, chatId(40), 2'000'000); }, 1, 0, 0, 1},
      {"a text from the chat on top changes it in place",
       [](Chats& c) { textFrom(c, c[0]->uuid, 2'000'001); }, 0, 0, 0, 1},
      {"a text from a device without a chat adds its row on top",
       [](Chats& c) { textFrom(c, "newcomer", 2'000'002); }, 0, 1, 0, 0},
      {"a chat that goes offline moves down to the offline ones",
       [](Chats& c) {
         auto chat = copyOf(c, chatId(3));
         chat->isOnline = 0;
         replace(c, chat);
         ChatOrder::sort(c);
       },
       1, 0, 0, 1},
      {"a deleted chat takes its row away", [](Chats& c) { c.erase(c.begin() + 7); }, 0, 0, 1, 0},
  };
  Chats chats = listedChats(64);
  show(chats);
  for (const auto& step : changes) {
    told.clear();
    step.change(chats);
    show(chats);
    EXPECT_EQ(told.reset.size(), 0) << step.what;
    EXPECT_EQ(told.moved.size(), step.moved) << step.what;
    EXPECT_EQ(told.inserted.size(), step.inserted) << step.what;
    EXPECT_EQ(told.removed.size(), step.removed) << step.what;
    EXPECT_EQ(told.changedRows(), step.changedRows) << step.what;
    expectShows(chats);
  }
}

// 3,000 texts from 64 devices in a random order, some of them new: each is at most one move and one
// changed row, the list is never reset, and it shows the chats in their order throughout.
TEST_F(ChatListUnderTexts, a_flood_of_texts_from_many_devices_never_resets_the_list) {
  Chats chats = listedChats(48);
  show(chats, chatId(0));
  std::mt19937 random(58);
  std::int64_t at = 2'000'000;
  for (int i = 0; i < 3000; ++i) {
    told.clear();
    textFrom(chats, chatId(static_cast<int>(random() % 64)), ++at);
    show(chats, chatId(0));
    ASSERT_EQ(told.reset.size(), 0) << "text " << i;
    ASSERT_LE(told.moved.size() + told.inserted.size(), 1) << "text " << i;
    ASSERT_LE(told.changedRows(), 1) << "text " << i;
  }
  expectShows(chats);
  // The open chat stays marked wherever its texts took it.
  for (int row = 0; row < model.rowCount(); ++row) {
    EXPECT_EQ(model.data(model.index(row), ChatListModel::SelectedRole).toBool(),
              model.chatAt(row)->uuid == chatId(0));
  }
}

// Whatever the new list, it ends up shown as given: chats gone, new and moved at once, and one listed
// twice (which the chats' controller never does, but which must not leave a stale row).
TEST_F(ChatListUnderTexts, any_new_list_is_shown_as_given) {
  Chats chats = listedChats(30);
  show(chats);
  Chats shuffled;
  for (int i = 29; i >= 0; i -= 3) shuffled.push_back(chats[static_cast<std::size_t>(i)]);
  const Chats more = listedChats(35);
  shuffled.insert(shuffled.end(), more.begin() + 30, more.end());
  show(shuffled);
  expectShows(shuffled);
  Chats twice = {chats[0], chats[1], chats[0], chats[2]};
  show(twice);
  expectShows(twice);
  show({chats[2], chats[0]});
  expectShows({chats[2], chats[0]});
  EXPECT_EQ(told.reset.size(), 0);
}

}  // namespace
}  // namespace kestrow
