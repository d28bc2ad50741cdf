#pragma once

#include <memory>
#include <set>

#include "core/persistence/credential_store.h"
#include "core/persistence/preference_backing_store.h"

namespace kestrow {

// The typed preference front-end, opened once per process and shared by the persistence service and
// the storage manager. It keeps every entry in memory and passes each write on to its backing store
// first; only a write that succeeded changes what the readers see.
//
// Like every piece of core state, the setters run on the core loop (debug builds check it).
//
// Secret keys never reach the backing store: their values (always texts) live in the credential
// store, with an in-memory copy for reads.
class Preferences {
 public:
  // Every key in the backing store carries this prefix; callers never see it.
  static constexpr const char* storePrefix = "kestrow.";

  Preferences(std::shared_ptr<PreferenceBackingStore> backing, std::shared_ptr<CredentialStore> credentials,
              std::set<std::string> secretKeys);

  // Reads every entry of the backing store and the secret values. Throws std::runtime_error whose
  // message says that opening the preference store failed.
  void open();

  // Moves secret values that an older store kept among the preferences into the credential store. A
  // secret the credential store holds already is only dropped from the preferences: it moved before.
  void moveSecretsToCredentialStore();

  bool containsKey(const std::string& key) const;
  // A missing key, or one holding another kind of value, reads as none. Integers read as reals too.
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

  // Each completes after the value is stored; on failure it throws and nothing changes.
  void setString(const std::string& key, const std::string& value);
  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, std::int64_t value);
  void setDouble(const std::string& key, double value);
  void setStringList(const std::string& key, std::vector<std::string> value);
  // Moves a list out of the typed view, to be set again at once (the stored value stays until then):
  // a large list is rebuilt from its own texts without a second copy. Empty when the key holds none.
  std::vector<std::string> takeStringList(const std::string& key);
  void remove(const std::string& key);

  // Writes behind: a value is readable at once, the backing store writes a burst of changes together
  // at most once per `delay` (see PreferenceBackingStore). Secrets are still written at once.
  void storeChangesEvery(Scheduler scheduler, std::chrono::milliseconds delay);
  // Stores what is waiting, now (shutdown).
  void flush();

  bool isSecret(const std::string& key) const { return _secretKeys.count(key) > 0; }

 private:
  void set(const std::string& key, PreferenceValue value);
  const PreferenceValue* find(const std::string& key) const;

  std::shared_ptr<PreferenceBackingStore> _backing;
  std::shared_ptr<CredentialStore> _credentials;
  std::set<std::string> _secretKeys;
  std::map<std::string, PreferenceValue> _entries;
  std::map<std::string, std::string> _secrets;
};

}  // namespace kestrow
