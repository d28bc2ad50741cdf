/*
 * Implements the lenient single-value readers that decodeValue calls for text, integers, reals,
 * booleans and date-times, plus the escaping writer behind appendJsonText's strings. Numeric text
 * goes through trimmed, then std::from_chars for exact integers, then parseReal and roundToInteger
 * for anything with a fraction or an exponent. Failures throw DecodeError carrying only the
 * reason; decodeRecord and decodeValue put the key path in front. Error messages embed shown(),
 * which does not throw on invalid UTF-8 and caps the printed value at 64 bytes.
 */
#include "core/model/record_mapper.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "core/util/utf8.h"

namespace kestrow {
namespace {

// Strips only ASCII space, tab, CR and LF from both ends; text made only of those gives an empty
// view, which the number readers then refuse.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::int64_t roundToInteger(double value, std::string_view shown) {
  // Halves away from zero; anything beyond the 64-bit range is not a usable integer.
  const double rounded = std::round(value);
  // The bound is the double nearest 2^63: the upper test uses >= because 2^63 does not fit an
  // int64, while -2^63 does and passes. For example 2.5 rounds to 3 and -2.5 to -3.
  if (!std::isfinite(rounded) || rounded < -9.2233720368547758e18 || rounded >= 9.2233720368547758e18) {
    throw DecodeError(fmt::format("{} is out of range", shown));
  }
  return static_cast<std::int64_t>(rounded);
}

std::optional<double> parseReal(std::string_view text) {
  text = trimmed(text);
  // Longer text is refused before copying; the copy exists because strtod reads up to a
  // terminating zero.
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The whole trimmed text must be consumed: "1.5abc" stops at 'a' and is refused.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // strtod also takes hex floats and "inf"/"nan"; those are not numbers a peer should send.
  for (char c : copy) {
    // The letter 'e' stays allowed, so exponent forms such as "1e3" pass as 1000.
    if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return std::nullopt;
  }
  return value;
}

// A short, printable form of a value for an error message. Text read from files or built from file
// names may be invalid UTF-8, which nlohmann's strict dump throws on.
std::string shown(const Json& value) {
  // Invalid UTF-8 bytes are replaced in the dump instead of making it throw.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() <= 64) return text;
  // A cut at byte 64 that falls inside a multi-byte character is moved back to that character's
  // first byte.
  std::size_t cut = 64;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

}  // namespace

// The reason decodeRecord throws when a required key is absent or null.
std::string missingParameter(std::string_view key) {
  return fmt::format("Parameter {} is missing.", key);
}

void appendJsonString(std::string& out, std::string_view text) {
  // Checked before anything is appended, so on a throw `out` is left unchanged.
  if (!isValidUtf8(text)) throw std::invalid_argument("invalid UTF-8 text");
  static constexpr char hex[] = "0123456789abcdef";
  // Bytes that are written as they are: all but the quote, the backslash and control characters.
  static constexpr auto plainByte = [] {
    std::array<bool, 256> plain{};
    // Bytes from 0x80 up count as plain, so multi-byte UTF-8 sequences are copied whole; only
    // bytes below 0x20, the quote and the backslash are escaped.
    for (int c = 0x20; c < 0x100; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
  }();
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Runs of plain bytes are appended in one piece just before each escape and once after the loop.
  std::size_t plain = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = bytes[i];
    if (plainByte[c]) continue;
    out.append(text.data() + plain, i - plain);
    out += '\\';
    switch (c) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '\b':
        out += 'b';
        break;
      case '\f':
        out += 'f';
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\t':
        out += 't';
        break;
      default:
        out += "u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
    plain = i + 1;
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

std::string readText(const Json& value) {
  // Integers keep their exact decimal form; reals, arrays and objects fall to the JSON dump below,
  // e.g. 1.5 gives "1.5".
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    default:
      // Values from outside come from the bounded reader, so this dump recurses a bounded depth.
      return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

std::int64_t readInteger(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      // Unsigned values above the int64 maximum throw rather than wrap.
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw DecodeError(fmt::format("{} is out of range", number));
      }
      return static_cast<std::int64_t>(number);
    }
    case Json::value_t::number_float:
      return roundToInteger(value.get<double>(), shown(value));
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      const std::string_view body = trimmed(text);
      std::int64_t whole = 0;
      // Exact integer text first: "  42 " gives 42. "42.5" stops at the dot and
      // "99999999999999999999" overflows, so both fall to parseReal; the first rounds to 43, the
      // second is 1e20 and throws as out of range.
      const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), whole);
      if (error == std::errc() && end == body.data() + body.size() && !body.empty()) return whole;
      if (auto real = parseReal(body)) return roundToInteger(*real, text);
      throw DecodeError(fmt::format("{} is not a number", shown(value)));
    }
    default:
      throw DecodeError(fmt::format("{} is not a number", shown(value)));
  }
}

double readReal(const Json& value) {
  // Integer JSON numbers are converted to double.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    if (auto real = parseReal(value.get_ref<const std::string&>())) return *real;
  }
  throw DecodeError(fmt::format("{} is not a number", shown(value)));
}

bool readBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Fractions count: 0.5 reads as true.
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_number()) return value.get<std::int64_t>() != 0;
  // Any other value, including the text "True" or "1", null or an array, reads as false without
  // throwing.
  return value.is_string() && value.get_ref<const std::string&>() == "true";
}

DateTime readDateTime(const Json& value) {
  if (value.is_string()) {
    if (auto parsed = DateTime::tryParse(value.get_ref<const std::string&>())) return *parsed;
    throw DecodeError(fmt::format("{} is not an ISO-8601 date-time", shown(value)));
  }
  if (value.is_number()) {
    // Fractional milliseconds round, e.g. 1500.6 gives 1501; whole numbers go through readInteger,
    // which rejects unsigned values past the int64 maximum.
    const std::int64_t millis =
        value.is_number_float() ? roundToInteger(value.get<double>(), shown(value)) : readInteger(value);
    // Bounded symmetrically by DateTime::maxMilliseconds before conversion.
    if (millis > DateTime::maxMilliseconds || millis < -DateTime::maxMilliseconds) {
      throw DecodeError(fmt::format("{} is out of range", millis));
    }
    return DateTime::fromMillisecondsSinceEpoch(millis, false);
  }
  // Any other JSON type, such as a boolean or an array, throws naming that type.
  throw DecodeError(
      fmt::format("a date-time must be ISO-8601 text or milliseconds, not {}", value.type_name()));
}

}  // namespace kestrow
