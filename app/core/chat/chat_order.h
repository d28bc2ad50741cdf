#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/chat/chat_model.h"

namespace kestrow {

// The order of the chat list: reachable chats with messages first, then reachable ones without,
// then unreachable ones with messages, then the rest; inside a rank the newest conversation first;
// a peer that has just paired by QR code in front of all.
//
// The comparison is a strict weak ordering: inside a rank a chat without messages sorts after every
// chat with messages (instead of comparing equal to all of them, which is not transitive and makes a
// sort undefined). Chats that compare equal keep their order.
class ChatOrder {
 public:
  // 1 online with messages, 2 online without, 3 offline with messages, 4 anything else.
  static int priority(const ChatModel& chat) {
    const bool messages = !chat.msgLists.empty();
    if (chat.isOnline == 1) return messages ? 1 : 2;
    if (chat.isOnline == 0 && messages) return 3;
    return 4;
  }

  static bool before(const ChatModel& a, const ChatModel& b) {
    const int ra = priority(a);
    const int rb = priority(b);
    if (ra != rb) return ra < rb;
    return newest(a) > newest(b);
  }

  static void sort(std::vector<ChatModel>& chats) {
    sortBy(chats, [](const ChatModel& c) -> const ChatModel& { return c; });
  }
  static void sort(std::vector<std::shared_ptr<const ChatModel>>& chats) {
    sortBy(chats, [](const std::shared_ptr<const ChatModel>& c) -> const ChatModel& { return *c; });
  }

 private:
  static std::int64_t newest(const ChatModel& chat) {
    return chat.newestSendTime().value_or(std::numeric_limits<std::int64_t>::min());
  }

  template <class T, class Get>
  static void sortBy(std::vector<T>& chats, Get get) {
    std::stable_sort(chats.begin(), chats.end(),
                     [&get](const T& a, const T& b) { return before(get(a), get(b)); });
    const auto paired = std::find_if(chats.begin(), chats.end(), [&get](const T& c) {
      return get(c).scanTime > 0 && get(c).isOnline == 1;
    });
    if (paired != chats.end()) std::rotate(chats.begin(), paired, paired + 1);
  }
};

}  // namespace kestrow
