#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrow {

// A set of file-system paths that only grows, kept compactly: the texts one after another in one
// buffer (each ended by a NUL, which no path contains) and an open-addressed table of their offsets.
// About the path's length plus 8 bytes an entry, where a set of strings spends some 110 bytes more
// (a node, a string and its buffer, a bucket): a hand-over of 10,000 files keeps 0.5 MB, not 1.2.
class PathSet {
 public:
  // True when the path was not in the set yet. A path holding a NUL is not kept (no file has one).
  bool insert(std::string_view path);
  bool contains(std::string_view path) const;
  std::size_t size() const { return _size; }
  // The number of entries that `path` has in the set: 0 or 1.
  std::size_t count(std::string_view path) const { return contains(path) ? 1 : 0; }

 private:
  static constexpr std::uint32_t vacant = 0;

  // The slot that holds `path`, or the vacant slot where it would go.
  std::size_t find(std::string_view path, std::size_t hash) const;
  std::string_view at(std::uint32_t slot) const;
  void grow();

  std::vector<char> _texts;
  // Offset + 1 of each entry's text in `_texts`; 0 marks a vacant slot. A power of two in size.
  std::vector<std::uint32_t> _slots;
  std::size_t _size = 0;
};

}  // namespace kestrow
