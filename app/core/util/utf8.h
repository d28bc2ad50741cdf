#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrow {

// One code point read from UTF-8 text, and the bytes it took.
struct Utf8CodePoint {
  char32_t code;
  std::size_t length;
};

// The code point that starts at byte `at` (< text.size()) under strict UTF-8, or none when the bytes
// there do not start a valid sequence.
std::optional<Utf8CodePoint> decodeUtf8At(std::string_view text, std::size_t at);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace kestrow
