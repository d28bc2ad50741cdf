/*
 * Converts preference values to JSON and back, so a JSON-backed store can hold the five preference
 * kinds; reading rejects any JSON value that none of those kinds can hold exactly.
 */
#include "core/persistence/preference_backing_store.h"

namespace kestrow {

nlohmann::ordered_json preferenceToJson(const PreferenceValue& value) {
  // Each variant alternative becomes the JSON type nlohmann builds from it: a text list becomes an
  // array of strings, an int64 an integer.
  return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

std::optional<PreferenceValue> preferenceFromJson(const nlohmann::ordered_json& json) {
  switch (json.type()) {
    case nlohmann::ordered_json::value_t::string:
      return json.get<std::string>();
    case nlohmann::ordered_json::value_t::boolean:
      return json.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
      return json.get<std::int64_t>();
    case nlohmann::ordered_json::value_t::number_unsigned:
      // An unsigned JSON number above INT64_MAX, such as 9223372036854775808, has no int64 form
      // and gives none rather than wrapping to a negative number.
      if (json.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return json.get<std::int64_t>();
    case nlohmann::ordered_json::value_t::number_float:
      return json.get<double>();
    case nlohmann::ordered_json::value_t::array: {
      std::vector<std::string> list;
      list.reserve(json.size());
      for (const auto& item : json) {
        // One non-text item rejects the whole list, so a mixed array like ["a", 1] gives none.
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
      }
      return list;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace kestrow
