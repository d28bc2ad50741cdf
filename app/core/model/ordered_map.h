#pragma once

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrow {

// A map from text keys that iterates in insertion order. Offers and sessions keep their files in the
// order the peer listed them, and the JSON objects we write repeat that order. Replacing the value of
// an existing key keeps its position. Equality ignores order: two maps are equal when they hold the
// same keys with equal values.
template <class V>
class OrderedMap {
  using Entry = std::shared_ptr<const std::pair<std::string, V>>;
  using Entries = std::vector<Entry>;
  using Index = std::unordered_map<std::string, std::size_t>;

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
    explicit const_iterator(typename Entries::const_iterator it) : _it(it) {}
    reference operator*() const { return **_it; }
    pointer operator->() const { return _it->get(); }
    const_iterator& operator++() {
      ++_it;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(_it++); }
    const_iterator& operator--() {
      --_it;
      return *this;
    }
    const_iterator& operator+=(difference_type n) {
      _it += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      _it -= n;
      return *this;
    }
    const_iterator operator+(difference_type n) const { return const_iterator(_it + n); }
    const_iterator operator-(difference_type n) const { return const_iterator(_it - n); }
    difference_type operator-(const const_iterator& other) const { return _it - other._it; }
    reference operator[](difference_type n) const { return *_it[n]; }
    bool operator==(const const_iterator&) const = default;
    auto operator<=>(const const_iterator&) const = default;

   private:
    typename Entries::const_iterator _it;
  };

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> entries) {
    for (const auto& entry : entries) insertOrAssign(entry.first, entry.second);
  }

  std::size_t size() const { return _entries ? _entries->size() : 0; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return const_iterator(entries().begin()); }
  const_iterator end() const { return const_iterator(entries().end()); }

  bool contains(const std::string& key) const { return _index && _index->count(key) != 0; }
  const V* find(const std::string& key) const {
    const auto position = positionOf(key);
    return position ? &entries()[*position]->second : nullptr;
  }
  // The value to change in place. Only this map sees the change: copies of it keep their own.
  V* find(const std::string& key) {
    const auto position = positionOf(key);
    return position ? &ownEntry(*position).second : nullptr;
  }
  // Throws std::out_of_range for an unknown key.
  const V& at(const std::string& key) const {
    const auto position = positionOf(key);
    if (!position) throw std::out_of_range("OrderedMap::at: unknown key " + key);
    return entries()[*position]->second;
  }

  void insertOrAssign(const std::string& key, V value) {
    if (const auto position = positionOf(key)) {
      ownEntries()[*position] = std::make_shared<value_type>(key, std::move(value));
      return;
    }
    auto& entries = ownEntries();
    ownIndex().emplace(key, entries.size());
    entries.push_back(std::make_shared<value_type>(key, std::move(value)));
  }

  bool erase(const std::string& key) {
    const auto found = positionOf(key);
    if (!found) return false;
    const std::size_t position = *found;
    auto& entries = ownEntries();
    auto& index = ownIndex();
    index.erase(key);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < entries.size(); ++i) index[entries[i]->first] = i;
    return true;
  }

  void clear() {
    _entries.reset();
    _index.reset();
  }

  std::vector<std::string> keys() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (const auto& entry : entries()) result.push_back(entry->first);
    return result;
  }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& entry : a.entries()) {
      const V* other = b.find(entry->first);
      if (other == nullptr || !(*other == entry->second)) return false;
    }
    return true;
  }

 private:
  // State records are copied on every change, and a session may hold thousands of files: copies
  // share the entries and the index, and a change copies only what it touches (the list of entry
  // handles, and the one entry changed). Shared parts are never changed, so a copy handed to another
  // thread stays as it was.
  const Entries& entries() const {
    static const Entries none;
    return _entries ? *_entries : none;
  }
  std::optional<std::size_t> positionOf(const std::string& key) const {
    if (!_index) return std::nullopt;
    const auto it = _index->find(key);
    if (it == _index->end()) return std::nullopt;
    return it->second;
  }
  Entries& ownEntries() {
    if (!_entries) {
      _entries = std::make_shared<Entries>();
    } else if (_entries.use_count() > 1) {
      _entries = std::make_shared<Entries>(*_entries);
    }
    return *_entries;
  }
  Index& ownIndex() {
    if (!_index) {
      _index = std::make_shared<Index>();
    } else if (_index.use_count() > 1) {
      _index = std::make_shared<Index>(*_index);
    }
    return *_index;
  }
  value_type& ownEntry(std::size_t position) {
    auto& entry = ownEntries()[position];
    if (entry.use_count() > 1) entry = std::make_shared<value_type>(*entry);
    // The entry is this map's alone now; it is shared as const only so copies cannot change it.
    return const_cast<value_type&>(*entry);
  }

  std::shared_ptr<Entries> _entries;
  std::shared_ptr<Index> _index;
};

}  // namespace kestrow
