/*
 * Keeps a set of path strings, each split at its last slash into a folder and a name, so that a
 * folder shared by many paths is stored once. All text lives in one byte buffer, `_texts`, and
 * both hash tables hold only references into it: a byte offset plus one. Folders are interned
 * first, then each path is keyed by its folder's reference and its name. Both tables use linear
 * probing over power-of-two sizes and are grown before they become more than half full.
 */
#include "path_set.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace kestrow {
namespace {

std::size_t textHash(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

}  // namespace

// The folder keeps its trailing slash: "a/b/c" gives "a/b/" and "c", "/x" gives "/" and "x", and
// "c" with no slash gives an empty folder and "c".
std::pair<std::string_view, std::string_view> PathSet::split(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string_view PathSet::folderAt(std::uint32_t ref) const {
  return std::string_view(_texts.data() + (ref - 1));  // up to its NUL
}

// A path's entry: its folder's reference (4 bytes), then its name and a NUL.
std::uint32_t PathSet::folderOf(std::uint32_t ref) const {
  std::uint32_t folder = 0;
  // Copied byte by byte because the entry may start at any offset, which need not be aligned for a
  // `std::uint32_t`.
  std::memcpy(&folder, _texts.data() + (ref - 1), sizeof folder);
  return folder;
}

std::string_view PathSet::nameAt(std::uint32_t ref) const {
  return std::string_view(_texts.data() + (ref - 1) + sizeof(std::uint32_t));
}

std::size_t PathSet::pathHash(std::uint32_t folder, std::string_view name) const {
  // The folder's reference is mixed in, so the same name under two folders lands in different
  // slots.
  return textHash(name) ^ (std::size_t(folder) * 0x9E3779B97F4A7C15ULL);
}

std::size_t PathSet::findFolder(std::string_view folder) const {
  // The mask works because the size is a power of two; the loop ends because a vacant slot always
  // exists while the table is at most half full.
  const std::size_t mask = _folders.refs.size() - 1;
  for (std::size_t i = textHash(folder) & mask;; i = (i + 1) & mask) {
    const auto ref = _folders.refs[i];
    if (ref == vacant || folderAt(ref) == folder) return i;
  }
}

std::size_t PathSet::findPath(std::uint32_t folder, std::string_view name) const {
  const std::size_t mask = _paths.refs.size() - 1;
  for (std::size_t i = pathHash(folder, name) & mask;; i = (i + 1) & mask) {
    const auto ref = _paths.refs[i];
    if (ref == vacant || (folderOf(ref) == folder && nameAt(ref) == name)) return i;
  }
}

bool PathSet::contains(std::string_view path) const {
  // A NUL would cut the stored text short, so such a path can never be in the set.
  if (_paths.used == 0 || path.find('\0') != std::string_view::npos) return false;
  const auto [folderText, name] = split(path);
  const auto folder = _folders.refs[findFolder(folderText)];
  return folder != vacant && _paths.refs[findPath(folder, name)] != vacant;
}

bool PathSet::insert(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  const auto [folderText, name] = split(path);
  // Counts the worst case, where both the folder and the path are new.
  if (!fits(folderText.size() + 1 + sizeof(std::uint32_t) + name.size() + 1)) return false;

  // Grown before probing, so the slot found stays valid: 16 slots hold up to 8 folders, and the
  // 9th doubles them to 32.
  if ((_folders.used + 1) * 2 > _folders.refs.size()) growFolders();
  const std::size_t folderSlot = findFolder(folderText);
  if (_folders.refs[folderSlot] == vacant) {
    _folders.refs[folderSlot] = static_cast<std::uint32_t>(_texts.size() + 1);
    append(folderText.data(), folderText.size());
    append("", 1);
    ++_folders.used;
  }
  const std::uint32_t folder = _folders.refs[folderSlot];

  if ((_paths.used + 1) * 2 > _paths.refs.size()) growPaths();
  const std::size_t slot = findPath(folder, name);
  // A duplicate appends nothing and returns false.
  if (_paths.refs[slot] != vacant) return false;
  _paths.refs[slot] = static_cast<std::uint32_t>(_texts.size() + 1);
  append(&folder, sizeof folder);
  append(name.data(), name.size());
  append("", 1);
  ++_paths.used;
  return true;
}

bool PathSet::fits(std::size_t bytes) const {
  // Keeps the next reference, `_texts.size() + 1`, within `std::uint32_t`.
  return _texts.size() + bytes < std::numeric_limits<std::uint32_t>::max();
}

void PathSet::append(const void* bytes, std::size_t size) {
  // Grown by a quarter at a time, not doubled: the buffer lives as long as the process, and a
  // doubled one would keep up to half of itself unused.
  const std::size_t needed = _texts.size() + size;
  // For example, a full 100,000-byte buffer is reserved to 129,096 bytes.
  if (needed > _texts.capacity()) _texts.reserve(std::max(needed, _texts.size() + _texts.size() / 4 + 4096));
  const auto* first = static_cast<const char*>(bytes);
  _texts.insert(_texts.end(), first, first + size);
}

void PathSet::growFolders() {
  // Refs are rehashed without comparing text: entries are already distinct.
  std::vector<std::uint32_t> table(_folders.refs.empty() ? 16 : _folders.refs.size() * 2, vacant);
  const std::size_t mask = table.size() - 1;
  for (const auto ref : _folders.refs) {
    if (ref == vacant) continue;
    std::size_t i = textHash(folderAt(ref)) & mask;
    while (table[i] != vacant) i = (i + 1) & mask;
    table[i] = ref;
  }
  _folders.refs.swap(table);
}

void PathSet::growPaths() {
  std::vector<std::uint32_t> table(_paths.refs.empty() ? 64 : _paths.refs.size() * 2, vacant);
  const std::size_t mask = table.size() - 1;
  for (const auto ref : _paths.refs) {
    if (ref == vacant) continue;
    std::size_t i = pathHash(folderOf(ref), nameAt(ref)) & mask;
    while (table[i] != vacant) i = (i + 1) & mask;
    table[i] = ref;
  }
  _paths.refs.swap(table);
}

}  // namespace kestrow
