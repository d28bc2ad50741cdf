#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/features/settings/settings_platform.h"
#include "core/features/settings/settings_tab_vm.h"
#include "core/i18n/locale_settings.h"
#include "core/model/device_info_result.h"
#include "core/net/server/server_service.h"
#include "core/persistence/settings_service.h"
#include "core/persistence/storage_manager.h"
#include "core/runtime/notifier.h"
#include "core/runtime/subscription.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

struct SettingsTabDeps {
  SettingsService& settings;
  ServerService& server;
  Notifier<DeviceInfoResult>& deviceInfo;
  // The remembered receive PIN.
  StorageManager& storage;
  UiPort& ui;
  SettingsPlatform& platform;
  // The toasts' texts.
  LocaleSettings& locales;
  // Whether the system offered its own colours at start-up: only then is the colour mode `system`
  // offered.
  bool dynamicColors = false;
  // Where the update check sends the user.
  std::string downloadPage;
};

// The controller behind the settings screens (the desktop page, the narrow layout's tab and its
// "more" page). Holds one SettingsTabVm and replaces it whole; every operation below runs on the core
// loop. One controller lives as long as the screen that made it: `start` once it is shown, `dispose`
// when it goes. Dialog answers that arrive after `dispose` change nothing.
//
// The receive PIN is a secret: it goes to the settings service and the remembered-PIN store and is
// never written to the log.
class SettingsTabController : public Notifier<SettingsTabVm>,
                              public std::enable_shared_from_this<SettingsTabController> {
 public:
  // May be built on any thread: it starts from the last published values.
  explicit SettingsTabController(SettingsTabDeps deps);
  ~SettingsTabController() override;

  // The first view model, from the values current now.
  static SettingsTabVm init(const SettingsState& settings, const std::optional<ServerState>& server,
                            const DeviceInfoResult& deviceInfo, bool dynamicColors);

  // Follows settings, server and device info from now on, then asks the desktop for the autostart
  // and context-menu flags.
  void start();
  void dispose();

  void changeTheme(ThemeMode mode);
  // The black scheme only looks right dark: choosing it also makes the theme dark. Leaving it keeps
  // whatever theme is set.
  void changeColorMode(ColorMode mode);
  void tapLanguage();
  void toggleAutoStart();
  // Only while autostart is on.
  void toggleAutoStartLaunchHidden();
  void toggleShowInContextMenu();
  void setAdvanced(bool value);

  // Restart with the settings' values. The server replaces a blank alias and a port outside 0..65535;
  // the settings then take the values it really uses. A failure (a port that cannot be bound) is a
  // toast and leaves the settings as they were.
  void restartServer();
  // Start from the settings; a running server is left alone.
  void startServer();
  void stopServer();

  // The alias dialog; a new, different alias is stored (the server keeps the old one until restarted).
  void editAlias();
  void setAutoFinish(bool value);
  // On: the remembered PIN, or a new one from the PIN dialog (dismissed: stays off). Off: the PIN is
  // cleared but stays remembered for the next time.
  void setOpenPin(bool on);
  // A new PIN from the dialog while the password is on.
  void changePin();
  void setShowPwd(bool value);
  // Stores the flag; switching it on shows the notice of what quick save does.
  void setQuickSave(bool value);
  // Offline: a toast. Online: the download page in the browser.
  void checkForUpdate();

 private:
  void refresh();
  // Asks for a PIN; `then` gets the four digits, or nothing happens when the dialog is dismissed.
  void askPin(std::function<void(SettingsTabController&, const std::string&)> then);
  std::string text(std::string_view key) const;

  SettingsTabDeps _deps;
  Subscription _settingsSubscription;
  Subscription _serverSubscription;
  Subscription _deviceSubscription;
  bool _disposed = false;
};

}  // namespace kestrow
