#pragma once

#include <memory>
#include <string>

#include "core/features/chat/chat_list_state.h"

namespace kestrow {

// What the message tab shows: the chats and which one is open, with the one-off requests of the
// flow to the view, each a counter that moves on when the request is made again.
struct MsgTabState {
  std::shared_ptr<const ChatListState> chats = std::make_shared<const ChatListState>();
  // The open chat's id; empty when none is open.
  std::string selected;
  // Scroll the device list to this row (0: the top).
  int scrollRow = 0;
  int scrollRevision = 0;
  // Empty the input line and give it the focus.
  int clearInputRevision = 0;

  bool operator==(const MsgTabState&) const = default;

  const ChatModel* selectedChat() const { return selected.empty() ? nullptr : chats->find(selected); }
};

}  // namespace kestrow
