#include "core/model/record_mapper.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace kestrow {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::int64_t roundToInteger(double value, std::string_view shown) {
  // Halves away from zero; anything beyond the 64-bit range is not a usable integer.
  const double rounded = std::round(value);
  if (!std::isfinite(rounded) || rounded < -9.2233720368547758e18 || rounded >= 9.2233720368547758e18) {
    throw DecodeError(fmt::format("{} is out of range", shown));
  }
  return static_cast<std::int64_t>(rounded);
}

// A value as JSON text. Values built in memory may hold text that is not UTF-8; it is shown replaced,
// so that a reader fails with its own DecodeError and never with the writer's error.
std::string shown(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<double> parseReal(std::string_view text) {
  text = trimmed(text);
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // strtod also takes hex floats and "inf"/"nan"; those are not numbers a peer should send.
  for (char c : copy) {
    if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return std::nullopt;
  }
  return value;
}

}  // namespace

std::string missingParameter(std::string_view key) {
  return fmt::format("Parameter {} is missing.", key);
}

std::string readText(const Json& value) {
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
      return shown(value);
  }
}

std::int64_t readInteger(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw DecodeError(fmt::format("{} is out of range", number));
      }
      return static_cast<std::int64_t>(number);
    }
    case Json::value_t::number_float:
      return roundToInteger(value.get<double>(), value.dump());
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      const std::string_view body = trimmed(text);
      std::int64_t whole = 0;
      const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), whole);
      if (error == std::errc() && end == body.data() + body.size() && !body.empty()) return whole;
      if (auto real = parseReal(body)) return roundToInteger(*real, text);
      throw DecodeError(fmt::format("\"{}\" is not a number", text.substr(0, 64)));
    }
    default:
      throw DecodeError(fmt::format("{} is not a number", shown(value).substr(0, 64)));
  }
}

double readReal(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    if (auto real = parseReal(value.get_ref<const std::string&>())) return *real;
  }
  throw DecodeError(fmt::format("{} is not a number", shown(value).substr(0, 64)));
}

bool readBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_number()) return value.get<std::int64_t>() != 0;
  return value.is_string() && value.get_ref<const std::string&>() == "true";
}

DateTime readDateTime(const Json& value) {
  if (value.is_string()) {
    if (auto parsed = DateTime::tryParse(value.get_ref<const std::string&>())) return *parsed;
    throw DecodeError(fmt::format("{} is not an ISO-8601 date-time", shown(value).substr(0, 64)));
  }
  if (value.is_number()) {
    const std::int64_t millis =
        value.is_number_float() ? roundToInteger(value.get<double>(), value.dump()) : readInteger(value);
    if (millis > DateTime::maxMilliseconds || millis < -DateTime::maxMilliseconds) {
      throw DecodeError(fmt::format("{} is out of range", millis));
    }
    return DateTime::fromMillisecondsSinceEpoch(millis, false);
  }
  throw DecodeError(
      fmt::format("a date-time must be ISO-8601 text or milliseconds, not {}", value.type_name()));
}

}  // namespace kestrow
