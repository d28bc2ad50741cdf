#include "core/model/peer_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kestrow::peer_text {
namespace {

struct Decoded {
  char32_t code;
  std::size_t length;
};

// The code point at `at`, or none for a byte that does not start a valid sequence.
std::optional<Decoded> decodeAt(std::string_view text, std::size_t at) {
  const auto c = static_cast<std::uint8_t>(text[at]);
  if (c < 0x80) return Decoded{c, 1};
  std::size_t extra = 0;
  char32_t code = 0;
  char32_t minimum = 0;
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
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Decoded{code, extra + 1};
}

bool isControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

bool isBlank(char32_t code) {
  return code == ' ' || code == 0xA0 || code == 0x3000 || (code >= 0x2000 && code <= 0x200A) ||
         code == 0x202F || code == 0x205F;
}

}  // namespace

bool isHiddenInName(char32_t code) {
  if (isControl(code)) return true;
  switch (code) {
    case 0x00AD:  // soft hyphen
    case 0x034F:  // combining grapheme joiner
    case 0x061C:  // Arabic letter mark
    case 0x115F:  // Hangul fillers: show as nothing
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
    case 0x180E:  // Mongolian vowel separator
    case 0x200B:  // zero-width space
    case 0x200E:  // left-to-right and right-to-left marks
    case 0x200F:
    case 0xFEFF:  // byte-order mark
      return true;
    default:
      break;
  }
  if (code >= 0x202A && code <= 0x202E) return true;    // embeddings and overrides
  if (code >= 0x2060 && code <= 0x206F) return true;    // word joiner, invisible operators, isolates
  if (code >= 0xFFF9 && code <= 0xFFFB) return true;    // interlinear annotation
  if (code >= 0xE0000 && code <= 0xE007F) return true;  // tags
  return false;
}

std::string name(std::string_view text, std::size_t maxChars) {
  std::string out;
  out.reserve(std::min(text.size(), maxChars * 4));
  std::size_t chars = 0;
  // The end of `out` without the blanks that trail it.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = decodeAt(text, i);
    if (!decoded) {
      ++i;
      continue;
    }
    const std::string_view bytes = text.substr(i, decoded->length);
    i += decoded->length;
    if (isHiddenInName(decoded->code)) continue;
    const bool blank = isBlank(decoded->code);
    if (blank && out.empty()) continue;  // leading blanks
    if (chars == maxChars) break;
    out.append(bytes);
    ++chars;
    if (!blank) kept = out.size();
  }
  out.resize(kept);
  return out;
}

std::string token(std::string_view text, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = decodeAt(text, i);
    if (!decoded) {
      ++i;
      continue;
    }
    const std::string_view bytes = text.substr(i, decoded->length);
    i += decoded->length;
    if (isControl(decoded->code)) continue;
    if (out.size() + bytes.size() > maxBytes) break;
    out.append(bytes);
  }
  return out;
}

}  // namespace kestrow::peer_text
