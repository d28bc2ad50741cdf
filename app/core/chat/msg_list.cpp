#include "core/chat/msg_list.h"

#include <algorithm>
#include <stdexcept>

namespace kestrow {

// Inner nodes hold `children`, leaves hold `items`; both at most `width`.
struct MsgList::Node {
  std::vector<std::shared_ptr<const Node>> children;
  std::vector<Item> items;
};

namespace {

using NodePtr = std::shared_ptr<const MsgList::Node>;

}  // namespace

MsgList::MsgList(std::vector<MsgInfo> newestFirst) {
  std::vector<Item> items;
  items.reserve(newestFirst.size());
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    items.push_back(std::make_shared<const MsgInfo>(std::move(*it)));
  }
  rebuild(std::move(items));
}

std::size_t MsgList::tailOffset() const {
  return _count < width ? 0 : ((_count - 1) >> bits) << bits;
}

const MsgList::Item& MsgList::itemAt(std::size_t index) const {
  if (index >= tailOffset()) return _tail->items[index - tailOffset()];
  const Node* node = _root.get();
  for (unsigned level = _shift; level > 0; level -= bits) {
    node = node->children[(index >> level) & (width - 1)].get();
  }
  return node->items[index & (width - 1)];
}

const MsgInfo& MsgList::operator[](std::size_t position) const {
  return *itemAt(_count - 1 - position);
}

const MsgInfo& MsgList::at(std::size_t position) const {
  if (position >= _count) throw std::out_of_range("MsgList::at");
  return (*this)[position];
}

namespace {

// A path of single children from `level` down to `leaf`.
NodePtr newPath(unsigned level, NodePtr leaf, unsigned bits) {
  if (level == 0) return leaf;
  auto node = std::make_shared<MsgList::Node>();
  node->children.push_back(newPath(level - bits, std::move(leaf), bits));
  return node;
}

// `parent` with the full leaf added after its last one; `count` is the number of messages before
// the leaf's. Copies one node per level, each at most `width` pointers.
NodePtr pushLeaf(unsigned level, const NodePtr& parent, NodePtr leaf, std::size_t count, unsigned bits,
                 std::size_t width) {
  auto copy = std::make_shared<MsgList::Node>(*parent);
  const std::size_t slot = ((count - 1) >> level) & (width - 1);
  NodePtr inserted;
  if (level == bits) {
    inserted = std::move(leaf);
  } else if (slot < parent->children.size()) {
    inserted = pushLeaf(level - bits, parent->children[slot], std::move(leaf), count, bits, width);
  } else {
    inserted = newPath(level - bits, std::move(leaf), bits);
  }
  if (slot < copy->children.size()) {
    copy->children[slot] = std::move(inserted);
  } else {
    copy->children.push_back(std::move(inserted));
  }
  return copy;
}

}  // namespace

void MsgList::push(Item item) {
  if (item->isRead == 0) ++_unread;
  if (!_root) _root = std::make_shared<const Node>();
  if (!_tail || _count - tailOffset() < width) {
    auto tail = _tail ? std::make_shared<Node>(*_tail) : std::make_shared<Node>();
    tail->items.push_back(std::move(item));
    _tail = std::move(tail);
    ++_count;
    return;
  }
  // The tail is full: it becomes a leaf of the trie as it is, and the new message starts a new tail.
  NodePtr leaf = std::move(_tail);
  if ((_count >> bits) > (std::size_t{1} << _shift)) {
    auto root = std::make_shared<Node>();
    root->children.push_back(_root);
    root->children.push_back(newPath(_shift, std::move(leaf), bits));
    _root = std::move(root);
    _shift += bits;
  } else {
    _root = pushLeaf(_shift, _root, std::move(leaf), _count, bits, width);
  }
  auto tail = std::make_shared<Node>();
  tail->items.push_back(std::move(item));
  _tail = std::move(tail);
  ++_count;
}

void MsgList::pushFront(MsgInfo message) {
  push(std::make_shared<const MsgInfo>(std::move(message)));
}

void MsgList::rebuild(std::vector<Item> oldestFirst) {
  _root.reset();
  _tail.reset();
  _shift = bits;
  _count = 0;
  _unread = 0;
  for (auto& item : oldestFirst) push(std::move(item));
  _lineage = std::make_shared<const int>(0);
}

bool MsgList::markAllRead() {
  if (_unread == 0) return false;
  std::vector<Item> items;
  items.reserve(_count);
  for (std::size_t i = 0; i < _count; ++i) {
    const auto& item = itemAt(i);
    if (item->isRead == 0) {
      auto read = *item;
      read.isRead = 1;
      items.push_back(std::make_shared<const MsgInfo>(std::move(read)));
    } else {
      items.push_back(item);
    }
  }
  rebuild(std::move(items));
  return true;
}

std::optional<std::size_t> MsgList::addedSince(const MsgList& earlier) const {
  if (earlier.empty()) return _count;
  if (_lineage != earlier._lineage || _count < earlier._count) return std::nullopt;
  // Lists of one lineage differ only by what was added to them; two added to the same list apart
  // hold different messages where the shorter one ends.
  const std::size_t last = earlier._count - 1;
  if (itemAt(last) != earlier.itemAt(last)) return std::nullopt;
  return _count - earlier._count;
}

std::vector<MsgInfo> MsgList::toVector() const {
  return std::vector<MsgInfo>(begin(), end());
}

bool MsgList::operator==(const MsgList& other) const {
  if (_count != other._count) return false;
  for (std::size_t i = 0; i < _count; ++i) {
    const auto& a = itemAt(i);
    const auto& b = other.itemAt(i);
    if (a != b && !(*a == *b)) return false;
  }
  return true;
}

}  // namespace kestrow
