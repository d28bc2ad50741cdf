#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/runtime/scheduler.h"

namespace kestrow {

// The five kinds of value a preference can hold.
using PreferenceValue = std::variant<std::string, bool, std::int64_t, double, std::vector<std::string>>;

// The JSON form of a value, and back. A JSON value of no preference kind (null, an object, a list
// holding something other than texts) gives none.
nlohmann::ordered_json preferenceToJson(const PreferenceValue& value);
std::optional<PreferenceValue> preferenceFromJson(const nlohmann::ordered_json& json);

// Where the preference front-end keeps its entries. Keys here carry the store prefix. Writes throw
// on failure and then leave the store as it was, unless the store writes behind (below).
class PreferenceBackingStore {
 public:
  virtual ~PreferenceBackingStore() = default;
  virtual std::map<std::string, PreferenceValue> getAll() = 0;
  virtual void setValue(const std::string& key, const PreferenceValue& value) = 0;
  virtual void remove(const std::string& key) = 0;

  // From now on, changes are kept at once but stored together at most once per `delay`, on the
  // scheduler's loop; a failed write is then logged instead of thrown. A store with nothing slow to
  // write keeps storing at once.
  virtual void storeChangesEvery(Scheduler /*scheduler*/, std::chrono::milliseconds /*delay*/) {}
  // Stores what is still waiting for its write-behind, now (shutdown).
  virtual void flush() {}
};

}  // namespace kestrow
