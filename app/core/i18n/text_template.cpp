/*
 * Finds and fills {name} placeholders. placeholderLength recognises one placeholder at a given
 * brace. placeholders collects the names. fill copies the text in pieces and splices in each value
 * the lookup answers, leaving unanswered placeholders and stray braces as they are.
 */
#include "core/i18n/text_template.h"

namespace kestrow {
namespace {

bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9');
}

// The length of the placeholder that starts at `pos` (an opening brace), or 0 if there is none.
std::size_t placeholderLength(std::string_view text, std::size_t pos) {
  // "{count}" at position 0 gives 7; "{}", "{9}" and "{a b}" give 0, the last because the space
  // ends the name before any '}'.
  std::size_t end = pos + 1;
  if (end >= text.size() || !isNameStart(text[end])) return 0;
  while (end < text.size() && isNameChar(text[end])) ++end;
  if (end >= text.size() || text[end] != '}') return 0;
  return end - pos + 1;
}

}  // namespace

std::vector<std::string> TextTemplate::placeholders(std::string_view text) {
  std::vector<std::string> names;
  // Each search resumes one past the last brace, so in "{{a}" the second brace yields "a".
  for (std::size_t pos = text.find('{'); pos != std::string_view::npos; pos = text.find('{', pos + 1)) {
    if (std::size_t length = placeholderLength(text, pos))
      names.emplace_back(text.substr(pos + 1, length - 2));
  }
  return names;
}

std::string TextTemplate::fill(std::string_view text, const Lookup& lookup) {
  std::string result;
  result.reserve(text.size() + 16);
  // Everything before this index has already been written to the result.
  std::size_t copied = 0;
  for (std::size_t pos = text.find('{'); pos != std::string_view::npos; pos = text.find('{', pos + 1)) {
    const std::size_t length = placeholderLength(text, pos);
    if (length == 0) continue;
    if (auto value = lookup(text.substr(pos + 1, length - 2))) {
      result.append(text.substr(copied, pos - copied));
      result.append(*value);
      copied = pos + length;
    }
    // Together with the loop's +1, the search resumes after the '}': for "{n}x" the length is 3,
    // pos becomes 2, and the next search starts at 3.
    pos += length - 1;
  }
  // The tail after the last replaced placeholder, unanswered placeholders included.
  result.append(text.substr(copied));
  return result;
}

std::string TextTemplate::fill(std::string_view text, const std::vector<TextArg>& args) {
  return fill(text, [&](std::string_view name) -> std::optional<std::string_view> {
    for (const auto& arg : args) {
      if (arg.name == name) return std::string_view(arg.value);
    }
    return std::nullopt;
  });
}

}  // namespace kestrow
