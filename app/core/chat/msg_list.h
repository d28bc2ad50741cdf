#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "core/chat/msg_info.h"

namespace kestrow {

// The messages of one chat, newest first. A copy shares every message and most of the structure
// with the original, and adding a message at the front touches a few small nodes only, so a text
// received into a long chat costs the same as one into a new chat: the chat list's snapshots, the
// store's queue and the window's copy all share one set of messages. Immutable once shared: a
// changed list is a new value (the operations below change this value only).
class MsgList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = MsgInfo;
    using difference_type = std::ptrdiff_t;
    using pointer = const MsgInfo*;
    using reference = const MsgInfo&;

    const_iterator() = default;
    const_iterator(const MsgList* list, std::size_t position) : _list(list), _position(position) {}
    reference operator*() const { return (*_list)[_position]; }
    pointer operator->() const { return &(*_list)[_position]; }
    const_iterator& operator++() {
      ++_position;
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++_position;
      return before;
    }
    bool operator==(const const_iterator& other) const { return _position == other._position; }

   private:
    const MsgList* _list = nullptr;
    std::size_t _position = 0;
  };
  using iterator = const_iterator;
  using value_type = MsgInfo;

  MsgList() = default;
  // From messages newest first.
  MsgList(std::vector<MsgInfo> newestFirst);  // NOLINT: a list of messages is one
  MsgList(std::initializer_list<MsgInfo> newestFirst) : MsgList(std::vector<MsgInfo>(newestFirst)) {}

  std::size_t size() const { return _count; }
  bool empty() const { return _count == 0; }
  // Position 0 is the newest message.
  const MsgInfo& operator[](std::size_t position) const;
  const MsgInfo& at(std::size_t position) const;
  const MsgInfo& front() const { return (*this)[0]; }
  const MsgInfo& back() const { return (*this)[_count - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, _count}; }

  // Messages not read yet, kept as the list changes.
  int unread() const { return _unread; }

  // Adds the newest message.
  void pushFront(MsgInfo message);
  // Removes the messages that match; false (and nothing changed) when none does.
  template <class Predicate>
  bool eraseIf(Predicate matches) {
    std::vector<std::shared_ptr<const MsgInfo>> kept;
    bool removed = false;
    for (std::size_t i = 0; i < _count; ++i) {
      const auto& item = itemAt(i);
      if (matches(*item)) {
        removed = true;
      } else {
        kept.push_back(item);
      }
    }
    if (removed) rebuild(std::move(kept));
    return removed;
  }
  // Marks every message read; false (and nothing changed) when all were.
  bool markAllRead();

  // How many messages this list has in front of `earlier` when it is `earlier` with messages added
  // at the front and nothing else changed; none otherwise (a message removed, changed or replaced).
  std::optional<std::size_t> addedSince(const MsgList& earlier) const;

  std::vector<MsgInfo> toVector() const;

  bool operator==(const MsgList& other) const;

  // The structure's nodes, opaque outside the list.
  struct Node;

 private:
  using Item = std::shared_ptr<const MsgInfo>;

  // `index` counts from the oldest message.
  const Item& itemAt(std::size_t index) const;
  void push(Item item);
  // Makes the list anew from items oldest first.
  void rebuild(std::vector<Item> oldestFirst);
  std::size_t tailOffset() const;

  // A trie of full leaves of `width` messages, oldest first, and the newest messages in `_tail`.
  std::shared_ptr<const Node> _root;
  std::shared_ptr<const Node> _tail;
  unsigned _shift = bits;
  std::size_t _count = 0;
  int _unread = 0;
  // Made anew whenever the list is made other than by adding at the front.
  std::shared_ptr<const int> _lineage;

  static constexpr unsigned bits = 5;
  static constexpr std::size_t width = std::size_t{1} << bits;
};

}  // namespace kestrow
