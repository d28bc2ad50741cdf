#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrow {

// Field readers of the maker's records: a missing or null member gives the empty value, a member of
// another JSON type throws std::invalid_argument naming the key.
class StrictJsonFields {
 public:
  explicit StrictJsonFields(const nlohmann::ordered_json& object, const char* record);
  std::string text(const char* key) const;
  std::int64_t integer(const char* key) const;

 private:
  const nlohmann::ordered_json& _object;
  const char* _record;
};

}  // namespace kestrow
