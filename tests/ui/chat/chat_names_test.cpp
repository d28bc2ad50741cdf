#include <gtest/gtest.h>

#include "pages/chat/msg_tab/chat_list_model.h"

namespace kestrow {
namespace {

std::shared_ptr<const ChatModel> chat(const std::string& uuid, const std::string& ip,
                                      const std::string& alias) {
  auto c = std::make_shared<ChatModel>();
  c->uuid = uuid;
  c->ip = ip;
  c->alias = alias;
  return c;
}

// A stranger opening a chat under a known device's name, disguised or not, is told apart by address.
TEST(ChatNames, a_chat_under_a_known_devices_name_shows_the_address_and_no_hidden_controls) {
  ChatListState state;
  state.chats = {chat("known", "192.168.1.20", "Office PC"),
                 chat("stranger", "192.168.1.66", "Office\u200B PC\u202E"),
                 chat("other", "192.168.1.30", "\u2067Laptop\u2069")};
  const auto names = ChatListModel::shownNames(state);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Office PC (192.168.1.20)");
  EXPECT_EQ(names[1], "Office PC (192.168.1.66)");
  EXPECT_EQ(names[2], "Laptop");

  // The model shows them, and a rename that ends the clash updates the other row as well.
  ChatListModel model([](const char*) { return QString(); });
  model.setChats(std::make_shared<const ChatListState>(state), "");
  EXPECT_EQ(model.data(model.index(1), ChatListModel::AliasRole).toString(), "Office PC (192.168.1.66)");
  ChatListState renamed = state;
  renamed.chats[1] = chat("stranger", "192.168.1.66", "Guest");
  model.setChats(std::make_shared<const ChatListState>(renamed), "");
  EXPECT_EQ(model.data(model.index(0), ChatListModel::AliasRole).toString(), "Office PC");
  EXPECT_EQ(model.data(model.index(1), ChatListModel::AliasRole).toString(), "Guest");
}

}  // namespace
}  // namespace kestrow
