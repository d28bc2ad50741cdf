#pragma once

#include <cstddef>
#include <deque>
#include <iterator>
#include <string>

namespace kestrow {

// A long text kept in the pieces it arrived in, none of them empty. Its reader walks it with
// `ConsumingTextIterator`, which lets each piece go once it has passed it: a text of megabytes (an
// offer of thousands of files) then never stands whole in memory next to what is built from it, and
// is never copied to grow.
using TextPieces = std::deque<std::string>;

// Reads the pieces front to back, dropping each one when it steps past its end. Copies share the
// pieces, so only one of them may step; the end iterator is the default one.
class ConsumingTextIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  ConsumingTextIterator() = default;
  explicit ConsumingTextIterator(TextPieces& pieces) : _pieces(&pieces) {}

  reference operator*() const { return _pieces->front()[_offset]; }
  ConsumingTextIterator& operator++() {
    if (++_offset == _pieces->front().size()) {
      _pieces->pop_front();
      _offset = 0;
    }
    return *this;
  }
  ConsumingTextIterator operator++(int) {
    ConsumingTextIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const ConsumingTextIterator& a, const ConsumingTextIterator& b) {
    const bool aEnd = a.atEnd();
    const bool bEnd = b.atEnd();
    if (aEnd || bEnd) return aEnd == bEnd;
    return a._pieces == b._pieces && a._offset == b._offset;
  }

 private:
  bool atEnd() const { return _pieces == nullptr || _pieces->empty(); }

  TextPieces* _pieces = nullptr;
  std::size_t _offset = 0;
};

}  // namespace kestrow
