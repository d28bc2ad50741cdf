/*
 * Reads what it can of a damaged JSON object. A cursor finds each key and the span of its value by
 * counting brackets outside strings, and each span is decoded on its own with the bounded reader.
 * A value that fails alone costs only its own key; a break in the structure stops the walk and
 * marks the result cut off.
 */
#include "core/persistence/json_member_salvage.h"

#include <optional>

namespace kestrow {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : _text(text) {}

  void skipBlanks() {
    while (_at < _text.size() && blank(_text[_at])) ++_at;
  }
  bool take(char c) {
    skipBlanks();
    if (_at >= _text.size() || _text[_at] != c) return false;
    ++_at;
    return true;
  }
  bool atEnd() const { return _at >= _text.size(); }
  std::size_t position() const { return _at; }

  // The end of the string whose opening quote is at the cursor; none when the text ends first.
  std::optional<std::size_t> stringEnd(std::size_t from) const {
    for (std::size_t i = from + 1; i < _text.size(); ++i) {
      // A backslash skips the next character, so an escaped quote does not close the string.
      if (_text[i] == '\\') {
        ++i;
      } else if (_text[i] == '"') {
        return i + 1;
      }
    }
    return std::nullopt;
  }

  // The text of one member's value: up to the comma or brace that closes it at depth 0, counting
  // brackets outside strings only. None when the text ends first.
  std::optional<std::string_view> value() {
    skipBlanks();
    const std::size_t start = _at;
    std::size_t depth = 0;
    for (std::size_t i = _at; i < _text.size(); ++i) {
      const char c = _text[i];
      if (c == '"') {
        const auto end = stringEnd(i);
        if (!end) return std::nullopt;
        i = *end - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && depth > 0) {
        --depth;
      } else if (depth == 0 && (c == ',' || c == '}')) {
        _at = i;
        return _text.substr(start, i - start);
      }
    }
    return std::nullopt;
  }

  std::optional<std::string_view> key() {
    skipBlanks();
    if (atEnd() || _text[_at] != '"') return std::nullopt;
    const auto end = stringEnd(_at);
    if (!end) return std::nullopt;
    // The key keeps its quotes so that the caller can decode its escapes by reading it as a JSON
    // string.
    const auto out = _text.substr(_at, *end - _at);
    _at = *end;
    return out;
  }

 private:
  std::string_view _text;
  std::size_t _at = 0;
};

}  // namespace

SalvagedMembers salvageObjectMembers(std::string_view text, const JsonLimits& limits) {
  SalvagedMembers out;
  Cursor cursor(text);
  if (!cursor.take('{')) {
    out.cutOff = true;
    return out;
  }
  if (cursor.take('}')) return out;
  for (;;) {
    const auto keyText = cursor.key();
    const auto parsedKey = keyText ? tryReadBoundedJson(*keyText, limits) : std::nullopt;
    if (!parsedKey || !parsedKey->is_string() || !cursor.take(':')) {
      out.cutOff = true;
      return out;
    }
    const auto key = parsedKey->get<std::string>();
    const auto valueText = cursor.value();
    if (!valueText) {
      out.lostKeys.push_back(key);
      out.cutOff = true;
      return out;
    }
    if (auto value = tryReadBoundedJson(*valueText, limits)) {
      out.members[key] = std::move(*value);
    } else {
      // A span that does not decode on its own, whether damaged or past the limits, loses just
      // this key; the walk goes on.
      out.lostKeys.push_back(key);
    }
    if (cursor.take('}')) {
      cursor.skipBlanks();
      // Text after the closing brace marks the result cut off; the members already found are kept.
      if (!cursor.atEnd()) out.cutOff = true;
      return out;
    }
    if (!cursor.take(',')) {
      out.cutOff = true;
      return out;
    }
  }
}

}  // namespace kestrow
