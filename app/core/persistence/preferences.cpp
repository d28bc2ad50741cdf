/*
 * Gives the app one key-value front-end over two stores: plain preferences go to the backing store
 * under a prefix, while the keys named secret go to the credential store. open loads both into
 * in-memory maps that every getter answers from. Setters write to the store first and update the
 * map only after that succeeds, so a throwing write leaves the cached value as it was.
 * moveSecretsToCredentialStore works on what open loaded, and mutating calls assert they run on
 * the core loop.
 */
#include "core/persistence/preferences.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/runtime/core_loop_thread.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// The backing store's keys carry the prefix; _entries holds the same keys without it.
std::string prefixed(const std::string& key) {
  return Preferences::storePrefix + key;
}

}  // namespace

Preferences::Preferences(std::shared_ptr<PreferenceBackingStore> backing,
                         std::shared_ptr<CredentialStore> credentials, std::set<std::string> secretKeys)
    : _backing(std::move(backing)),
      _credentials(std::move(credentials)),
      _secretKeys(std::move(secretKeys)) {}

void Preferences::open() {
  try {
    std::map<std::string, PreferenceValue> entries;
    const std::string_view prefix(storePrefix);
    for (auto& [key, value] : _backing->getAll()) {
      // Only keys that start with the prefix and have something after it are kept, with the prefix
      // stripped; a key equal to the bare prefix is ignored.
      if (key.size() > prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix) {
        entries.emplace(key.substr(prefix.size()), std::move(value));
      }
    }
    // Only secret keys the credential store actually holds are loaded; a missing one stays absent.
    std::map<std::string, std::string> secrets;
    for (const auto& key : _secretKeys) {
      if (auto value = _credentials->read(key)) secrets.emplace(key, std::move(*value));
    }
    // Both maps are replaced only after every read succeeded, so a failure leaves the previous
    // contents in place.
    _entries = std::move(entries);
    _secrets = std::move(secrets);
  } catch (const std::exception& e) {
    // Any failure is rethrown with context as runtime_error, so callers see that type rather than
    // the original one.
    throw std::runtime_error(fmt::format("Opening the preference store failed: {}", e.what()));
  }
}

void Preferences::moveSecretsToCredentialStore() {
  for (const auto& key : _secretKeys) {
    auto it = _entries.find(key);
    if (it == _entries.end()) continue;
    const auto* text = std::get_if<std::string>(&it->second);
    if (text && _secrets.count(key)) {
      // Moved already: the credential store holds the newer value, and this one came back with an
      // older copy of the preference file.
      Logger::named("PersistenceService")
          .warning(
              fmt::format("Dropped {} from the preference file: the credential store holds it already", key));
    } else if (text) {
      // The credential is written first; if that throws, the loop stops before the key is removed
      // from the file or from _entries, and a later call retries it.
      _credentials->write(key, *text);
      _secrets[key] = *text;
    } else {
      // A value that is not a text cannot become a secret, so it is dropped rather than moved.
      Logger::named("PersistenceService").warning(fmt::format("Dropped {}: it was not a text", key));
    }
    // Every branch removes the key from the preference file and from _entries, so a secret key no
    // longer stays in either once it has been handled.
    _backing->remove(prefixed(key));
    _entries.erase(it);
  }
}

// The pointer points into _entries and is valid only until that entry is changed or erased.
const PreferenceValue* Preferences::find(const std::string& key) const {
  auto it = _entries.find(key);
  return it == _entries.end() ? nullptr : &it->second;
}

bool Preferences::containsKey(const std::string& key) const {
  // Secret keys are answered only from _secrets, even if a copy is still in _entries.
  return isSecret(key) ? _secrets.count(key) > 0 : _entries.count(key) > 0;
}

std::optional<std::string> Preferences::getString(const std::string& key) const {
  if (isSecret(key)) {
    auto it = _secrets.find(key);
    if (it == _secrets.end()) return std::nullopt;
    return it->second;
  }
  const auto* value = find(key);
  // A stored value of another kind, such as the bool true, answers none rather than a converted
  // text.
  if (const auto* text = value ? std::get_if<std::string>(value) : nullptr) return *text;
  return std::nullopt;
}

std::optional<bool> Preferences::getBool(const std::string& key) const {
  const auto* value = find(key);
  if (const auto* flag = value ? std::get_if<bool>(value) : nullptr) return *flag;
  return std::nullopt;
}

std::optional<std::int64_t> Preferences::getInt(const std::string& key) const {
  const auto* value = find(key);
  if (const auto* number = value ? std::get_if<std::int64_t>(value) : nullptr) return *number;
  return std::nullopt;
}

std::optional<double> Preferences::getDouble(const std::string& key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  if (const auto* real = std::get_if<double>(value)) return *real;
  // A hand-edited file writes 900 where the store wrote 900.0.
  if (const auto* number = std::get_if<std::int64_t>(value)) return static_cast<double>(*number);
  return std::nullopt;
}

std::optional<std::vector<std::string>> Preferences::getStringList(const std::string& key) const {
  const auto* value = find(key);
  if (const auto* list = value ? std::get_if<std::vector<std::string>>(value) : nullptr) return *list;
  return std::nullopt;
}

void Preferences::setString(const std::string& key, const std::string& value) {
  if (isSecret(key)) {
    // This path bypasses set, so it asserts the loop itself; the credential is written before
    // _secrets, so a throwing write keeps the cached value.
    assertOnCoreLoop("Preferences::setString");
    _credentials->write(key, value);
    _secrets[key] = value;
    return;
  }
  set(key, value);
}

void Preferences::setBool(const std::string& key, bool value) {
  set(key, value);
}
void Preferences::setInt(const std::string& key, std::int64_t value) {
  set(key, value);
}
void Preferences::setDouble(const std::string& key, double value) {
  set(key, value);
}
void Preferences::setStringList(const std::string& key, std::vector<std::string> value) {
  set(key, std::move(value));
}

// Moves the list out of the cache and erases the cached entry without touching the backing store,
// so the value stays stored and only the in-memory copy is released; a missing key or a value of
// another kind answers an empty list and keeps the entry.
std::vector<std::string> Preferences::takeStringList(const std::string& key) {
  assertOnCoreLoop("Preferences::takeStringList");
  auto it = _entries.find(key);
  if (it == _entries.end()) return {};
  auto* list = std::get_if<std::vector<std::string>>(&it->second);
  if (!list) return {};
  std::vector<std::string> taken = std::move(*list);
  _entries.erase(it);
  return taken;
}

void Preferences::remove(const std::string& key) {
  assertOnCoreLoop("Preferences::remove");
  if (isSecret(key)) {
    _credentials->remove(key);
    _secrets.erase(key);
    return;
  }
  // The backing store is changed first; if its remove throws, the cache keeps the entry.
  _backing->remove(prefixed(key));
  _entries.erase(key);
}

void Preferences::storeChangesEvery(Scheduler scheduler, std::chrono::milliseconds delay) {
  // Only forwards the call; whether writes are actually deferred depends on the backing store.
  _backing->storeChangesEvery(std::move(scheduler), delay);
}

void Preferences::flush() {
  _backing->flush();
}

void Preferences::set(const std::string& key, PreferenceValue value) {
  assertOnCoreLoop("Preferences setter");
  if (isSecret(key)) throw std::logic_error(fmt::format("The secret {} can only hold a text", key));
  // The backing store is written before the cache, so a throwing write leaves _entries unchanged;
  // the value is copied for the store and then moved into the map.
  _backing->setValue(prefixed(key), value);
  _entries[key] = std::move(value);
}

}  // namespace kestrow
