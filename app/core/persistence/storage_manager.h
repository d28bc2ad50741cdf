#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/persistence/preferences.h"

namespace kestrow {

// The device id, the remembered receive PIN and the consent flag, over the same opened front-end as
// the persistence service.
class StorageManager {
 public:
  explicit StorageManager(std::shared_ptr<Preferences> prefs) : _prefs(std::move(prefs)) {}

  // The id under "uuid_key"; a missing or empty one is replaced by a new random UUID, stored first.
  std::string getStoredUUID();

  std::optional<std::string> getReceivedPwd() const;
  void setReceivedPwd(const std::string& pin);

  bool isAgreePrivacy() const;
  void setAgreePrivacy(bool agreed);

  const std::shared_ptr<Preferences>& preferences() const { return _prefs; }

 private:
  std::shared_ptr<Preferences> _prefs;
};

}  // namespace kestrow
