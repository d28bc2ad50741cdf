#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/model/persistent_array.h"

namespace kestrow {

// A random number drawn once per process, mixed into the hashes of ordered maps' keys.
std::uint64_t orderedMapSeed();

// A map from text keys that iterates in insertion order. Offers and sessions keep their files in the
// order the peer listed them, and the JSON objects we write repeat that order. Replacing the value of
// an existing key keeps its position. Equality ignores order: two maps are equal when they hold the
// same keys with equal values.
template <class V>
class OrderedMap {
  using Entry = std::shared_ptr<const std::pair<std::string, V>>;

 public:
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;

  // Iterates the entries in order as `const value_type&`.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = OrderedMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    const_iterator(const OrderedMap* map, difference_type position) : _map(map), _position(position) {}
    reference operator*() const { return *_map->_entries[static_cast<std::size_t>(_position)]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      ++_position;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(_map, _position++); }
    const_iterator& operator--() {
      --_position;
      return *this;
    }
    const_iterator& operator+=(difference_type n) {
      _position += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      _position -= n;
      return *this;
    }
    const_iterator operator+(difference_type n) const { return const_iterator(_map, _position + n); }
    const_iterator operator-(difference_type n) const { return const_iterator(_map, _position - n); }
    difference_type operator-(const const_iterator& other) const { return _position - other._position; }
    reference operator[](difference_type n) const { return *(*this + n); }
    bool operator==(const const_iterator&) const = default;
    auto operator<=>(const const_iterator&) const = default;

   private:
    const OrderedMap* _map = nullptr;
    difference_type _position = 0;
  };

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> entries) {
    for (const auto& entry : entries) insertOrAssign(entry.first, entry.second);
  }

  std::size_t size() const { return _entries.size(); }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, static_cast<std::ptrdiff_t>(size())); }

  bool contains(const std::string& key) const { return _index.find(key, _entries).has_value(); }
  const V* find(const std::string& key) const {
    const auto position = _index.find(key, _entries);
    return position ? &_entries[*position]->second : nullptr;
  }
  // The value to change in place. Only this map sees the change: copies of it keep their own.
  V* find(const std::string& key) {
    const auto position = _index.find(key, _entries);
    return position ? &ownEntry(*position).second : nullptr;
  }
  // Throws std::out_of_range for an unknown key.
  const V& at(const std::string& key) const {
    const V* value = find(key);
    if (!value) throw std::out_of_range("OrderedMap::at: unknown key " + key);
    return *value;
  }

  void insertOrAssign(const std::string& key, V value) {
    if (const auto position = _index.find(key, _entries)) {
      _entries.mutableAt(*position) = std::make_shared<value_type>(key, std::move(value));
      return;
    }
    _index.insert(key, _entries.size(), _entries);
    _entries.pushBack(std::make_shared<value_type>(key, std::move(value)));
  }

  // Rebuilds the map without the key: a removal costs the whole map, unlike every other change.
  // Sessions and offers only ever lose entries as a whole.
  bool erase(const std::string& key) {
    const auto removed = _index.find(key, _entries);
    if (!removed) return false;
    OrderedMap rest;
    for (std::size_t i = 0; i < size(); ++i) {
      if (i != *removed) rest.insertShared(_entries[i]);
    }
    *this = std::move(rest);
    return true;
  }

  void clear() {
    _entries.clear();
    _index = KeyIndex();
  }

  std::vector<std::string> keys() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (const auto& entry : *this) result.push_back(entry.first);
    return result;
  }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& entry : a) {
      const V* other = b.find(entry.first);
      if (other == nullptr || !(*other == entry.second)) return false;
    }
    return true;
  }

 private:
  // Key to position: an open-addressed hash table (linear probing, at most three quarters full) whose
  // slots live in a persistent array, so that copies share it and an insertion copies one leaf of
  // slots and its path. A slot holds the position plus one (0 is empty) and the hash's upper half, so
  // probing rarely compares a key; keys themselves are read from the entries, never stored twice. The
  // table doubles (rebuilt whole) when it would be more than three quarters full, which keeps
  // insertion constant on average; a session of thousands of files holds two of these, and a table
  // kept at most half full took a third more memory for them. The seeded hash keeps runs short.
  class KeyIndex {
   public:
    std::optional<std::size_t> find(const std::string& key, const PersistentArray<Entry>& entries) const {
      if (_slots.empty()) return std::nullopt;
      const std::size_t hash = hashOf(key);
      const std::size_t mask = _slots.size() - 1;
      for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = _slots[i];
        if (slot == 0) return std::nullopt;
        const std::size_t position = positionOf(slot);
        if ((slot >> 32) == tagOf(hash) && entries[position]->first == key) return position;
      }
    }
    // `position` is the entries' size; the entries before it are those already indexed.
    void insert(const std::string& key, std::size_t position, const PersistentArray<Entry>& entries) {
      if (4 * (_count + 1) > 3 * _slots.size()) grow(entries);
      const std::size_t hash = hashOf(key);
      _slots.mutableAt(freeSlot(_slots, hash)) = slotOf(hash, position);
      ++_count;
    }

   private:
    // The library's hash with a seed of this process mixed in (then the finaliser of MurmurHash3):
    // keys come from peers, and one that picks ids whose hashes share their low bits must not pile
    // them into one run of slots, each insertion then walking all of it.
    static std::size_t hashOf(const std::string& key) {
      std::uint64_t h = static_cast<std::uint64_t>(std::hash<std::string>{}(key)) ^ orderedMapSeed();
      h ^= h >> 33;
      h *= 0xff51afd7ed558ccdULL;
      h ^= h >> 33;
      h *= 0xc4ceb9fe1a85ec53ULL;
      h ^= h >> 33;
      return static_cast<std::size_t>(h);
    }
    static std::uint64_t tagOf(std::size_t hash) { return static_cast<std::uint64_t>(hash) >> 32; }
    static std::uint64_t slotOf(std::size_t hash, std::size_t position) {
      return (tagOf(hash) << 32) | static_cast<std::uint64_t>(position + 1);
    }
    static std::size_t positionOf(std::uint64_t slot) {
      return static_cast<std::size_t>(slot & 0xffffffffu) - 1;
    }

    // The first empty slot from the one `hash` points at (the table is never full).
    template <class Table>
    static std::size_t freeSlot(const Table& table, std::size_t hash) {
      const std::size_t mask = table.size() - 1;
      std::size_t i = hash & mask;
      while (table[i] != 0) i = (i + 1) & mask;
      return i;
    }

    void grow(const PersistentArray<Entry>& entries) {
      const std::size_t capacity = _slots.empty() ? 16 : 2 * _slots.size();
      if (capacity / 4 * 3 > std::size_t{0xfffffffe}) throw std::length_error("OrderedMap: too many keys");
      std::vector<std::uint64_t> table(capacity, 0);
      for (std::size_t position = 0; position < _count; ++position) {
        const std::size_t hash = hashOf(entries[position]->first);
        table[freeSlot(table, hash)] = slotOf(hash, position);
      }
      _slots = PersistentArray<std::uint64_t>(std::move(table));
    }

    PersistentArray<std::uint64_t> _slots;
    std::size_t _count = 0;
  };

  void insertShared(Entry entry) {
    _index.insert(entry->first, _entries.size(), _entries);
    _entries.pushBack(std::move(entry));
  }
  value_type& ownEntry(std::size_t position) {
    auto& entry = _entries.mutableAt(position);
    if (entry.use_count() > 1) entry = std::make_shared<value_type>(*entry);
    // The entry is this map's alone now; it is shared as const only so copies cannot change it.
    return const_cast<value_type&>(*entry);
  }

  PersistentArray<Entry> _entries;
  KeyIndex _index;
};

}  // namespace kestrow
