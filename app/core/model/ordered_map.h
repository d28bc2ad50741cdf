#pragma once

#include <cstddef>
#include <initializer_list>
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
 public:
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> entries) {
    for (const auto& entry : entries) insertOrAssign(entry.first, entry.second);
  }

  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  const_iterator begin() const { return _entries.begin(); }
  const_iterator end() const { return _entries.end(); }

  bool contains(const std::string& key) const { return _index.count(key) != 0; }
  const V* find(const std::string& key) const {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  V* find(const std::string& key) {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  // Throws std::out_of_range for an unknown key.
  const V& at(const std::string& key) const { return _entries.at(_index.at(key)).second; }

  void insertOrAssign(const std::string& key, V value) {
    if (V* existing = find(key)) {
      *existing = std::move(value);
      return;
    }
    _index.emplace(key, _entries.size());
    _entries.emplace_back(key, std::move(value));
  }

  bool erase(const std::string& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return false;
    const std::size_t position = it->second;
    _index.erase(it);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < _entries.size(); ++i) _index[_entries[i].first] = i;
    return true;
  }

  void clear() {
    _entries.clear();
    _index.clear();
  }

  std::vector<std::string> keys() const {
    std::vector<std::string> result;
    result.reserve(_entries.size());
    for (const auto& entry : _entries) result.push_back(entry.first);
    return result;
  }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a._entries) {
      const V* other = b.find(key);
      if (other == nullptr || !(*other == value)) return false;
    }
    return true;
  }

 private:
  std::vector<value_type> _entries;
  std::unordered_map<std::string, std::size_t> _index;
};

}  // namespace kestrow
