#pragma once

#include <filesystem>

#include "core/persistence/preference_backing_store.h"
#include "core/runtime/clock.h"

namespace kestrow {

// A backing store on one JSON object file, kept whole in memory and rewritten atomically after
// every change. Members that are not preference values (written by hand, or by a newer version) are
// kept as they are.
class SharedPreferencesFile : public PreferenceBackingStore {
 public:
  explicit SharedPreferencesFile(std::filesystem::path file, bool beautify = false,
                                 const Clock& clock = Clock::system());

  const std::filesystem::path& file() const { return _file; }
  bool beautify() const { return _beautify; }
  bool exists() const;

  std::map<std::string, PreferenceValue> getAll() override;
  void setValue(const std::string& key, const PreferenceValue& value) override;
  void remove(const std::string& key) override;

 private:
  nlohmann::ordered_json& cache();
  nlohmann::ordered_json load();
  void moveAside(const std::string& reason);
  void write(const nlohmann::ordered_json& content);

  std::filesystem::path _file;
  bool _beautify;
  const Clock& _clock;
  std::optional<nlohmann::ordered_json> _cache;
};

}  // namespace kestrow
