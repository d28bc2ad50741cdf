#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// One named argument of a text: `{"count", 3}` fills the placeholder "{count}". Numbers are written
// as plain decimal digits, without separators.
struct TextArg {
  std::string_view name;
  std::string value;

  TextArg(std::string_view argName, std::string_view text) : name(argName), value(text) {}
  TextArg(std::string_view argName, const char* text) : name(argName), value(text) {}
  TextArg(std::string_view argName, const std::string& text) : name(argName), value(text) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextArg(std::string_view argName, T number)
      : name(argName), value(std::to_string(number)) {}
};

// Texts with named placeholders: "{name}", a name being a letter or "_" followed by letters, digits
// or "_". Any other brace is an ordinary character.
class TextTemplate {
 public:
  using Lookup = std::function<std::optional<std::string_view>(std::string_view name)>;

  // The placeholder names in order of appearance, repeats included.
  static std::vector<std::string> placeholders(std::string_view text);

  // Replaces every placeholder that `lookup` answers; the others stay as they are. Inserted values
  // are never scanned again, so an argument that itself holds braces comes out unchanged.
  static std::string fill(std::string_view text, const Lookup& lookup);
  static std::string fill(std::string_view text, const std::vector<TextArg>& args);
};

}  // namespace kestrow
