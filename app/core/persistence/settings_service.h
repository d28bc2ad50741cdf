#pragma once

#include <memory>

#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// Owns the settings record. Each setter stores the value first and only then publishes a copy of
// the state current at that moment with the one field replaced, so the record never shows a value
// that is not stored and two changes never undo each other. A failed write throws and changes
// nothing. Setting the value already held still stores and publishes it.
class SettingsService : public Notifier<SettingsState> {
 public:
  explicit SettingsService(std::shared_ptr<PersistenceService> persistence);

  // The first state, read from the store.
  static SettingsState init(PersistenceService& persistence);

  void setAlias(const std::string& alias);
  void setTheme(ThemeMode theme);
  void setColorMode(ColorMode mode);
  // Records the choice only; switching the text tables is the caller's work. None: follow the device.
  void setLocale(std::optional<AppLocale> locale);
  void setPort(std::int64_t port);
  void setQuickSave(bool value);
  void setReceivePin(const std::optional<std::string>& pin);
  void setOpenPin(bool value);
  void setShowPwd(bool value);
  void setAutoFinish(bool value);
  void setSendMode(SendMode mode);

 private:
  std::shared_ptr<PersistenceService> _persistence;
};

}  // namespace kestrow
