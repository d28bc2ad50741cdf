#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// Text helpers of the maker's clients.
class StringUtils {
 public:
  // True when the text is absent, empty, or exactly "null" (how the services write "no value").
  static bool isNull(const std::optional<std::string>& text) { return !text || isNull(*text); }
  static bool isNull(const std::string& text) { return text.empty() || text == "null"; }
  // The text itself, or "" when it is absent.
  static std::string getStringValue(const std::optional<std::string>& text) { return text.value_or(""); }
  // Standard Base64 (RFC 4648 alphabet, with padding) of the text's UTF-8 bytes.
  static std::string stringBase64Encode(std::string_view text);
};

}  // namespace kestrow
