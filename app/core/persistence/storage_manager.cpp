/*
 * Reads and writes three preference entries through the shared Preferences front-end: the device
 * id, which is created on first request, the remembered receive PIN, and the privacy consent flag,
 * which reads as false until it is set.
 */
#include "core/persistence/storage_manager.h"

#include "core/persistence/preference_keys.h"
#include "core/util/uuid.h"

namespace kestrow {

std::string StorageManager::getStoredUUID() {
  auto id = _prefs->getString(PreferenceKeys::deviceUuid);
  // A stored empty string counts as absent, so it is replaced just like a missing entry.
  if (id && !id->empty()) return *id;
  auto fresh = Uuid::v4();
  // Stored before returning, so every later call returns this same id.
  _prefs->setString(PreferenceKeys::deviceUuid, fresh);
  return fresh;
}

std::optional<std::string> StorageManager::getReceivedPwd() const {
  return _prefs->getString(PreferenceKeys::receivedPwd);
}

void StorageManager::setReceivedPwd(const std::string& pin) {
  _prefs->setString(PreferenceKeys::receivedPwd, pin);
}

bool StorageManager::isAgreePrivacy() const {
  return _prefs->getBool(PreferenceKeys::agreePrivacy).value_or(false);
}

void StorageManager::setAgreePrivacy(bool agreed) {
  _prefs->setBool(PreferenceKeys::agreePrivacy, agreed);
}

}  // namespace kestrow
