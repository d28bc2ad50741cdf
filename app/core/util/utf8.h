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

// The bytes (3) of the directional embedding, override (U+202A to U+202E) or isolate (U+2066 to
// U+2069) that starts at byte `at`, else 0. In a name or a value they turn the text after them
// around, so that "invoice<U+202E>fdp.exe" shows as "invoiceexe.pdf", or end an isolate early.
std::size_t directionalControlAt(std::string_view text, std::size_t at);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace kestrow
