/*
 * Wraps values in Unicode isolates for right-to-left texts. fillIsolated scans a template with the
 * same placeholder rule as TextTemplate and gathers each value together with the glue, units or
 * further values stuck to it. It then isolates the whole group. Every isolate goes through wrap,
 * which strips the run's own directional controls before adding the opener and the closing pop.
 */
#include "core/i18n/bidi_text.h"

#include "core/util/utf8.h"

namespace kestrow {
namespace {

bool startsName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isAsciiAlnum(char c) {
  return startsName(c) || (c >= '0' && c <= '9');
}
// What joins a value to the next one or to its unit without a space: "3/5", "2 MB/s".
bool isGlue(char c) {
  return c == '/' || c == ':' || c == '.';
}

// The length of the placeholder at `pos` (an opening brace), or 0; the same rule as TextTemplate.
std::size_t placeholderLengthAt(std::string_view text, std::size_t pos) {
  // Example: "{done}" at pos gives 6, while "{9}" and an unclosed "{done" give 0, so they are
  // copied as plain text.
  if (pos >= text.size() || text[pos] != '{') return 0;
  std::size_t end = pos + 1;
  if (end >= text.size() || !startsName(text[end])) return 0;
  while (end < text.size() && (isAsciiAlnum(text[end]) || text[end] == '_')) ++end;
  if (end >= text.size() || text[end] != '}') return 0;
  return end - pos + 1;
}

bool isPathOrAddress(std::string_view value) {
  return value.starts_with('/') || value.starts_with('\\') || value.starts_with('~') ||
         value.find("://") != std::string_view::npos;
}

std::string wrap(std::string_view opener, std::string_view run) {
  std::string out;
  const std::string clean = BidiText::withoutDirectionalControls(run);
  // Each control added is three bytes in UTF-8, hence the extra six.
  out.reserve(clean.size() + 6);
  out.append(opener);
  out.append(clean);
  out.append(BidiText::popDirectionalIsolate);
  return out;
}

}  // namespace

bool BidiText::isRightToLeft(AppLocale locale) {
  const auto language = languageCode(locale);
  return language == "ar" || language == "fa" || language == "he" || language == "ur";
}

std::string BidiText::withoutDirectionalControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A nonzero result is the byte length of the control at i. Adding length - 1 before the loop's
    // own step skips the control whole.
    if (const std::size_t length = directionalControlAt(text, i)) {
      i += length - 1;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string BidiText::isolateLeftToRight(std::string_view run) {
  return wrap(leftToRightIsolate, run);
}

std::string BidiText::isolateFirstStrong(std::string_view run) {
  return wrap(firstStrongIsolate, run);
}

std::string BidiText::isolateValue(std::string_view value) {
  return isPathOrAddress(value) ? isolateLeftToRight(value) : isolateFirstStrong(value);
}

std::string BidiText::standalone(std::string_view value) {
  // Isolated text is passed over when the paragraph's direction is found, so the mark is what
  // makes a line holding only a value read right to left.
  return std::string(rightToLeftMark) + isolateValue(value);
}

std::string BidiText::fillIsolated(std::string_view text, const TextTemplate::Lookup& lookup) {
  std::string result;
  result.reserve(text.size() + 32);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = placeholderLengthAt(text, i);
    // When this is not a placeholder, or the lookup does not know the name, the character is
    // copied as is and the scan moves on by one, so "{x}" stays literal.
    const auto value = length ? lookup(text.substr(i + 1, length - 2)) : std::nullopt;
    if (!value) {
      result.push_back(text[i++]);
      continue;
    }
    // The value, then whatever sticks to it: glue followed by another value or by a unit.
    std::string group(*value);
    int parts = 1;
    std::size_t next = i + length;
    for (;;) {
      std::size_t glueEnd = next;
      while (glueEnd < text.size() && isGlue(text[glueEnd])) ++glueEnd;
      if (glueEnd == next) break;
      // Worked case: "{done}/{total}" with 3 and 5 gives the group "3/5". "{speed}/s" with "2 MB"
      // falls to the unit path below and gives "2 MB/s".
      if (const std::size_t more = placeholderLengthAt(text, glueEnd)) {
        if (const auto other = lookup(text.substr(glueEnd + 1, more - 2))) {
          group.append(text.substr(next, glueEnd - next));
          group.append(*other);
          ++parts;
          next = glueEnd + more;
          continue;
        }
      }
      std::size_t unitEnd = glueEnd;
      while (unitEnd < text.size() && isAsciiAlnum(text[unitEnd])) ++unitEnd;
      // Glue with nothing after it, such as a full stop ending a sentence, stays outside the run
      // and is copied later as text.
      if (unitEnd == glueEnd) break;
      group.append(text.substr(next, unitEnd - next));
      ++parts;
      next = unitEnd;
    }
    result.append(parts > 1 ? isolateLeftToRight(group) : isolateValue(group));
    i = next;
  }
  return result;
}

}  // namespace kestrow
