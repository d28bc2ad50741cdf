#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow {

// A set of file-system paths that only grows, kept compactly. Each folder's text is kept once, and
// each path as the name in it with a reference to its folder; the texts lie one after another in one
// buffer (each ended by a NUL, which no path contains), found through open-addressed tables of their
// offsets. A path costs about its name's length plus 12 bytes, where a set of strings spends some 110
// bytes more than the whole path (a node, a string and its buffer, a bucket): a hand-over of 10,000
// files from one folder keeps 0.25 MB, not 1.2.
class PathSet {
 public:
  // True when the path was not in the set yet. A path holding a NUL is not kept (no file has one).
  bool insert(std::string_view path);
  bool contains(std::string_view path) const;
  std::size_t size() const { return _paths.used; }
  // The number of entries that `path` has in the set: 0 or 1.
  std::size_t count(std::string_view path) const { return contains(path) ? 1 : 0; }

 private:
  static constexpr std::uint32_t vacant = 0;

  // Offsets + 1 into `_texts`, 0 marking a vacant slot; a power of two in size, at most half full so
  // that a probe ends soon at a vacant slot.
  struct Table {
    std::vector<std::uint32_t> refs;
    std::size_t used = 0;
  };

  // The folder's text up to and with its last '/', and the name after it.
  static std::pair<std::string_view, std::string_view> split(std::string_view path);
  std::string_view folderAt(std::uint32_t ref) const;
  std::uint32_t folderOf(std::uint32_t ref) const;
  std::string_view nameAt(std::uint32_t ref) const;
  std::size_t pathHash(std::uint32_t folder, std::string_view name) const;

  // The slot of `folder` (or of the folder and name) in its table, or the vacant one where it would go.
  std::size_t findFolder(std::string_view folder) const;
  std::size_t findPath(std::uint32_t folder, std::string_view name) const;
  void growFolders();
  void growPaths();
  // Whether `bytes` more keep every offset within 32 bits.
  bool fits(std::size_t bytes) const;
  void append(const void* bytes, std::size_t size);

  std::vector<char> _texts;
  Table _folders;
  Table _paths;
};

}  // namespace kestrow
