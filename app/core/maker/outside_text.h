#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The maker's answers are outside input like a peer's: a text from them that reaches a view is
// bounded where it is read, before anything lays it out. A window that has to lay out millions of
// characters stalls for minutes, so these limits are far above what a real answer carries and far
// below what a view cannot handle.
struct OutsideTextLimits {
  // An update notice: a few short paragraphs.
  static constexpr std::size_t noticeChars = 2000;
  static constexpr std::size_t noticeLines = 40;
  // A message shown as a toast, and short texts of the configuration.
  static constexpr std::size_t messageChars = 300;
  // A person's name, phone number or signature.
  static constexpr std::size_t nameChars = 64;
  // An address the program opens or loads; a longer one is not used at all (cut, it would lead
  // elsewhere).
  static constexpr std::size_t addressBytes = 4096;
  // A user code or token; a longer one makes the whole answer unreadable.
  static constexpr std::size_t identifierBytes = 2048;
};

// `text` with at most `maxChars` characters (code points) and `maxLines` lines; a text that had more
// is cut and ends in "…", which counts among the characters. Never splits a UTF-8 sequence, and a
// clipped text clipped again stays as it is.
std::string clipText(std::string_view text, std::size_t maxChars,
                     std::size_t maxLines = std::numeric_limits<std::size_t>::max());

// `address` when it fits OutsideTextLimits::addressBytes, else none.
std::optional<std::string> boundedAddress(std::string address);

}  // namespace kestrow
