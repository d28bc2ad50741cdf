#include "core/maker/outside_text.h"

namespace kestrow {
namespace {

std::string cutAt(std::string_view text, std::size_t at) {
  std::string out(text.substr(0, at));
  out += "\u2026";
  return out;
}

}  // namespace

std::string clipText(std::string_view text, std::size_t maxChars, std::size_t maxLines) {
  if (maxChars == 0 || maxLines == 0) return {};
  std::size_t chars = 0;
  std::size_t lines = 1;
  // Where a text with too many characters is cut: the ellipsis takes the last place.
  std::size_t lastPlace = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a sequence: a cut never falls here
    if (chars == maxChars - 1) lastPlace = i;
    if (chars == maxChars) return cutAt(text, lastPlace);
    if (byte == '\n') {
      if (lines == maxLines) return cutAt(text, i);
      ++lines;
    }
    ++chars;
  }
  return std::string(text);
}

std::optional<std::string> boundedAddress(std::string address) {
  if (address.size() > OutsideTextLimits::addressBytes) return std::nullopt;
  return address;
}

}  // namespace kestrow
