#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrow::testing {

// Bytes that differ from file to file and from place to place in a file (xorshift from the seed), so
// that a file cut, shifted or mixed up with another one fails a byte-for-byte comparison.
inline std::string bytePattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

}  // namespace kestrow::testing
