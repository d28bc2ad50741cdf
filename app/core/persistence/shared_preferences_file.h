#pragma once

#include <filesystem>
#include <memory>

#include "core/persistence/preference_backing_store.h"
#include "core/runtime/clock.h"

namespace kestrow {

// A backing store on one JSON object file, kept whole in memory and rewritten atomically (with
// fsyncs) after every change, or, once `storeChangesEvery` is set, once per burst of changes. Members
// that are not preference values (written by hand, or by a newer version) are kept as they are.
class SharedPreferencesFile : public PreferenceBackingStore {
 public:
  explicit SharedPreferencesFile(std::filesystem::path file, bool beautify = false,
                                 const Clock& clock = Clock::system());
  // Stores what a write-behind still holds: nothing set is lost when the store goes first.
  ~SharedPreferencesFile() override;
  SharedPreferencesFile(const SharedPreferencesFile&) = delete;
  SharedPreferencesFile& operator=(const SharedPreferencesFile&) = delete;

  const std::filesystem::path& file() const { return _file; }
  bool beautify() const { return _beautify; }
  bool exists() const;

  std::map<std::string, PreferenceValue> getAll() override;
  void setValue(const std::string& key, const PreferenceValue& value) override;
  void remove(const std::string& key) override;
  void storeChangesEvery(Scheduler scheduler, std::chrono::milliseconds delay) override;
  void flush() override;

 protected:
  // Every write of the file goes through here.
  virtual void writeFile(const std::string& content);

 private:
  void storeLater();
  nlohmann::ordered_json& cache();
  nlohmann::ordered_json load();
  void moveAside(const std::string& reason);
  void write(const nlohmann::ordered_json& content);

  std::filesystem::path _file;
  bool _beautify;
  const Clock& _clock;
  std::optional<nlohmann::ordered_json> _cache;
  Scheduler _scheduler;
  std::chrono::milliseconds _delay{0};
  bool _pending = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
