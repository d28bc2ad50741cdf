#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace kestrow {

// An array whose copies share their storage: a tree of nodes of up to 32 slots, where a change copies
// only the nodes on the way to the one slot it touches (at most five nodes for a million items). State
// records are copied on every change and handed to other threads, so a session of many thousands of
// files must not cost a copy of all of them per change. Nodes are shared as const: a copy handed to
// another thread never sees a later change of this one.
template <class T>
class PersistentArray {
  static constexpr unsigned bits = 5;
  static constexpr std::size_t width = std::size_t{1} << bits;
  static constexpr std::size_t mask = width - 1;

  struct Node {
    std::vector<std::shared_ptr<const Node>> children;  // inner nodes
    std::vector<T> items;                               // leaves
  };
  using NodePtr = std::shared_ptr<const Node>;

 public:
  PersistentArray() = default;
  explicit PersistentArray(std::vector<T> items) {
    for (auto& item : items) pushBack(std::move(item));
  }

  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }

  const T& operator[](std::size_t i) const {
    const Node* node = _root.get();
    for (unsigned shift = _shift; shift > 0; shift -= bits) node = node->children[(i >> shift) & mask].get();
    return node->items[i & mask];
  }

  // The slot to change in place. Every node on its way that another copy shares is copied first, so
  // only this array sees the change.
  T& mutableAt(std::size_t i) {
    Node* node = own(_root);
    for (unsigned shift = _shift; shift > 0; shift -= bits) node = own(node->children[(i >> shift) & mask]);
    return node->items[i & mask];
  }

  void pushBack(T value) {
    if (!_root) {
      _root = leafWith(std::move(value));
      _shift = 0;
    } else if (_size == (std::size_t{1} << (_shift + bits))) {
      // The tree is full: it becomes the first child of a new root.
      auto root = std::make_shared<Node>();
      root->children.reserve(2);
      root->children.push_back(std::move(_root));
      root->children.push_back(pathTo(_shift, std::move(value)));
      _root = std::move(root);
      _shift += bits;
    } else {
      Node* node = own(_root);
      for (unsigned shift = _shift; shift > 0; shift -= bits) {
        const std::size_t slot = (_size >> shift) & mask;
        if (slot == node->children.size()) {
          node->children.push_back(pathTo(shift - bits, std::move(value)));
          ++_size;
          return;
        }
        node = own(node->children[slot]);
      }
      node->items.push_back(std::move(value));
    }
    ++_size;
  }

  void clear() {
    _root.reset();
    _size = 0;
    _shift = 0;
  }

 private:
  // The node behind `ptr`, copied first when another holder shares it. A node held once is reachable
  // only through this array (holders are only ever made by copying a holder), so it may change.
  static Node* own(NodePtr& ptr) {
    if (ptr.use_count() > 1) ptr = std::make_shared<Node>(*ptr);
    return const_cast<Node*>(ptr.get());
  }
  static NodePtr leafWith(T value) {
    auto leaf = std::make_shared<Node>();
    leaf->items.reserve(width);
    leaf->items.push_back(std::move(value));
    return leaf;
  }
  static NodePtr pathTo(unsigned shift, T value) {
    if (shift == 0) return leafWith(std::move(value));
    auto node = std::make_shared<Node>();
    node->children.push_back(pathTo(shift - bits, std::move(value)));
    return node;
  }

  NodePtr _root;
  std::size_t _size = 0;
  unsigned _shift = 0;  // bits of the index below the root's level
};

}  // namespace kestrow
