#include "path_set.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace kestrow {

std::string_view PathSet::at(std::uint32_t slot) const {
  return std::string_view(_texts.data() + (slot - 1));  // up to its NUL
}

std::size_t PathSet::find(std::string_view path, std::size_t hash) const {
  const std::size_t mask = _slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (_slots[i] == vacant || at(_slots[i]) == path) return i;
  }
}

bool PathSet::contains(std::string_view path) const {
  if (_slots.empty() || path.find('\0') != std::string_view::npos) return false;
  return _slots[find(path, std::hash<std::string_view>{}(path))] != vacant;
}

bool PathSet::insert(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  // At most half full, so that a probe ends soon at a vacant slot.
  if ((_size + 1) * 2 > _slots.size()) grow();
  const std::size_t i = find(path, std::hash<std::string_view>{}(path));
  if (_slots[i] != vacant) return false;
  if (_texts.size() + path.size() + 1 > std::numeric_limits<std::uint32_t>::max()) return false;
  // Grown by a quarter at a time, not doubled: the buffer lives as long as the process, and a
  // doubled one would keep up to half of itself unused.
  const std::size_t needed = _texts.size() + path.size() + 1;
  if (needed > _texts.capacity()) _texts.reserve(std::max(needed, _texts.size() + _texts.size() / 4 + 4096));
  _slots[i] = static_cast<std::uint32_t>(_texts.size() + 1);
  _texts.insert(_texts.end(), path.begin(), path.end());
  _texts.push_back('\0');
  ++_size;
  return true;
}

void PathSet::grow() {
  std::vector<std::uint32_t> table(_slots.empty() ? 64 : _slots.size() * 2, vacant);
  const std::size_t mask = table.size() - 1;
  for (const auto slot : _slots) {
    if (slot == vacant) continue;
    std::size_t i = std::hash<std::string_view>{}(at(slot)) & mask;
    while (table[i] != vacant) i = (i + 1) & mask;
    table[i] = slot;
  }
  _slots.swap(table);
}

}  // namespace kestrow
