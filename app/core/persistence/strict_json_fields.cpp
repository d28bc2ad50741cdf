/*
 * Reads typed members out of one JSON object and keeps only a reference to it and to the record
 * name, so both must outlive the reader; every error message begins with that record name.
 */
#include "core/persistence/strict_json_fields.h"

#include <fmt/format.h>

#include <stdexcept>

namespace kestrow {

StrictJsonFields::StrictJsonFields(const nlohmann::ordered_json& object, const char* record)
    : _object(object), _record(record) {
  if (!object.is_object()) throw std::invalid_argument(fmt::format("{} must be a JSON object", record));
}

std::string StrictJsonFields::text(const char* key) const {
  auto it = _object.find(key);
  // An absent key and an explicit null read alike as "".
  if (it == _object.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::invalid_argument(fmt::format("{}.{} must be a text", _record, key));
  return it->get<std::string>();
}

std::int64_t StrictJsonFields::integer(const char* key) const {
  auto it = _object.find(key);
  if (it == _object.end() || it->is_null()) return 0;
  // Signed values and unsigned ones up to INT64_MAX pass; an unsigned value of 2^63 or more, a
  // float such as 1.5, a boolean or a string throws instead of wrapping or truncating.
  if (it->is_number_integer() && !(it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX)) {
    return it->get<std::int64_t>();
  }
  throw std::invalid_argument(fmt::format("{}.{} must be an integer", _record, key));
}

}  // namespace kestrow
