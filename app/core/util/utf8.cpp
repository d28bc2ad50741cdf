/*
 * Does strict UTF-8 checks over byte strings. decodeUtf8At reads one sequence and refuses
 * malformed ones, isValidUtf8 walks a whole string with it, and directionalControlAt spots the
 * three-byte bidirectional controls by their bytes alone.
 */
#include "core/util/utf8.h"

#include <cstdint>

namespace kestrow {

std::optional<Utf8CodePoint> decodeUtf8At(std::string_view text, std::size_t at) {
  const auto c = static_cast<std::uint8_t>(text[at]);
  if (c < 0x80) return Utf8CodePoint{c, 1};
  std::size_t extra = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  // The lead byte gives the number of continuation bytes and the payload bits it carries: C3 means
  // one more byte, with payload 0x03.
  if ((c & 0xE0) == 0xC0) {
    extra = 1, code = c & 0x1F, minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, code = c & 0x0F, minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, code = c & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at <= extra) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms such as C0 80 decode below their minimum (0 < 0x80) and are refused.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Utf8CodePoint{code, extra + 1};
}

std::size_t directionalControlAt(std::string_view text, std::size_t at) {
  // U+202A..U+202E are E2 80 AA..AE, U+2066..U+2069 are E2 81 A6..A9.
  if (text.size() - at < 3 || static_cast<std::uint8_t>(text[at]) != 0xE2) return 0;
  const auto second = static_cast<std::uint8_t>(text[at + 1]);
  const auto third = static_cast<std::uint8_t>(text[at + 2]);
  const bool embeddingOrOverride = second == 0x80 && third >= 0xAA && third <= 0xAE;
  const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;
  return embeddingOrOverride || isolate ? 3 : 0;
}

// Empty text is valid. The first sequence that fails to decode ends the walk with false.
bool isValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = decodeUtf8At(text, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

}  // namespace kestrow
