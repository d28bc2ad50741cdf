#pragma once

#include <memory>
#include <vector>

#include "core/chat/chat_model.h"

namespace kestrow {

// The chats as the screens see them, replaced whole on every change. A chat that did not change
// keeps its object, so a change of one chat copies only that one.
struct ChatListState {
  // In chat order.
  std::vector<std::shared_ptr<const ChatModel>> chats;
  // Position of the first chat with an unread message; -1 when none.
  int unreadIndex = -1;
  // Unread messages over all chats.
  int allUnread = 0;
  // False until the stored chats have been read.
  bool loaded = false;

  bool operator==(const ChatListState&) const = default;

  const ChatModel* find(const std::string& uuid) const {
    for (const auto& chat : chats) {
      if (chat->uuid == uuid) return chat.get();
    }
    return nullptr;
  }
};

}  // namespace kestrow
