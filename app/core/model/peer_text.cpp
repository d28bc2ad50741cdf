#include "core/model/peer_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/util/utf8.h"

namespace kestrow::peer_text {
namespace {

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
    const auto decoded = decodeUtf8At(text, i);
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
    const auto decoded = decodeUtf8At(text, i);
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
