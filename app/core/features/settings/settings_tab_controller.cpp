/*
 * Drives the settings screens. A view model is built from the published settings, server and
 * device-info values and kept current by three subscriptions opened in `start`. Each user action
 * goes to the settings service, the server, the desktop platform or a dialog. Desktop flags change
 * in the view model only after the platform reports success. Dialog callbacks hold a weak
 * reference and check the disposed flag, so answers after `dispose` or destruction change nothing.
 */
#include "core/features/settings/settings_tab_controller.h"

#include <algorithm>

#include "core/features/settings/settings_routes.h"
#include "core/features/transfer/transfer_routes.h"
#include "core/net/http/readable_error.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& log() {
  return Logger::named("SettingsTabController");
}

// Keeps only the three values the screens show; no server state means stopped.
std::optional<RunningServer> running(const std::optional<ServerState>& server) {
  if (!server) return std::nullopt;
  return RunningServer{server->alias, server->port, server->https};
}

// `running(server) == shown`, without the copy.
bool shows(const std::optional<RunningServer>& shown, const std::optional<ServerState>& server) {
  // Equal when both are absent; one present and the other absent counts as a change.
  if (!server || !shown) return !server && !shown;
  return server->alias == shown->alias && server->port == shown->port && server->https == shown->https;
}

// Only a string of exactly four ASCII digits is a PIN: "0427" passes, while "427", "04a7" or the
// number 427 do not.
bool isPin(const nlohmann::json& answer) {
  if (!answer.is_string()) return false;
  const auto& pin = answer.get_ref<const std::string&>();
  return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The base is built before `_deps`, so `init` reads the parameter while it is still whole, before
// it is moved into the member.
SettingsTabController::SettingsTabController(SettingsTabDeps deps)
    : Notifier<SettingsTabVm>(init(*deps.settings.published(), *deps.server.published(),
                                   *deps.deviceInfo.published(), deps.dynamicColors)),
      _deps(std::move(deps)) {}

SettingsTabController::~SettingsTabController() = default;

SettingsTabVm SettingsTabController::init(const SettingsState& settings,
                                          const std::optional<ServerState>& server,
                                          const DeviceInfoResult& deviceInfo, bool dynamicColors) {
  SettingsTabVm vm;
  vm.aliasText = settings.alias;
  // A device with no known model shows an empty field.
  vm.deviceModelText = deviceInfo.deviceModel.value_or("");
  vm.portText = std::to_string(settings.port);
  vm.timeoutText = std::to_string(settings.discoveryTimeout);
  vm.multicastText = settings.multicastGroup;
  vm.settings = settings;
  vm.serverState = running(server);
  vm.deviceInfo = deviceInfo;
  // Every mode of `allColorModes` is listed in its order, except `system`, which appears only when
  // dynamic colours were offered.
  for (auto mode : allColorModes) {
    if (mode != ColorMode::system || dynamicColors) vm.colorModes.push_back(mode);
  }
  return vm;
}

void SettingsTabController::start() {
  // Settings and device-info changes share one handler that ignores the value passed and rereads
  // all three sources.
  auto follow = [this](const auto&) { refresh(); };
  _settingsSubscription = _deps.settings.subscribe(follow);
  // A receive session changes the server's state several times per file; the tab shows only whether
  // and how the server runs.
  _serverSubscription = _deps.server.subscribe([this](const auto& next) {
    // Only a change in alias, port or protocol, or a start or stop, triggers a refresh.
    if (!shows(state()->serverState, *next)) refresh();
  });
  _deviceSubscription = _deps.deviceInfo.subscribe(follow);
  // An immediate refresh covers values published between construction and subscribing.
  refresh();
  // The platform is asked once here; afterwards these flags change only through the toggles below.
  const bool autoStart = _deps.platform.isAutoStartEnabled();
  const bool hidden = _deps.platform.isAutoStartHidden();
  const bool contextMenu = _deps.platform.isContextMenuEnabled();
  update([&](SettingsTabVm& vm) {
    vm.autoStart = autoStart;
    vm.autoStartLaunchHidden = hidden;
    vm.showInContextMenu = contextMenu;
  });
}

void SettingsTabController::dispose() {
  // Pending dialog callbacks see this flag and do nothing; the subscriptions are replaced by empty
  // ones.
  _disposed = true;
  _settingsSubscription = {};
  _serverSubscription = {};
  _deviceSubscription = {};
}

void SettingsTabController::refresh() {
  // Only the three mirrored values are replaced; the editing texts, the advanced flag and the
  // desktop flags stay as they were.
  update([this](SettingsTabVm& vm) {
    vm.settings = *_deps.settings.state();
    vm.serverState = running(*_deps.server.state());
    vm.deviceInfo = *_deps.deviceInfo.state();
  });
}

std::string SettingsTabController::text(std::string_view key) const {
  return std::string(_deps.locales.currentTranslations()->text(key));
}

void SettingsTabController::changeTheme(ThemeMode mode) {
  _deps.settings.setTheme(mode);
}

void SettingsTabController::changeColorMode(ColorMode mode) {
  _deps.settings.setColorMode(mode);
  // Setting the theme after the colour mode means a user on a light theme who picks the black
  // scheme ends up with both saved.
  if (mode == ColorMode::oled) _deps.settings.setTheme(ThemeMode::dark);
}

void SettingsTabController::tapLanguage() {
  _deps.ui.pushPage(settingsRoutes::languagePage);
}

void SettingsTabController::toggleAutoStart() {
  // Enabling passes the current launch-hidden choice, so switching autostart back on keeps it.
  const bool ok = state()->autoStart ? _deps.platform.disableAutoStart()
                                     : _deps.platform.enableAutoStart(state()->autoStartLaunchHidden);
  if (ok) update([](SettingsTabVm& vm) { vm.autoStart = !vm.autoStart; });
}

void SettingsTabController::toggleAutoStartLaunchHidden() {
  if (!state()->autoStart) return;
  // The entry is rewritten with the opposite hidden flag; `enableAutoStart` serves both
  // directions.
  if (_deps.platform.enableAutoStart(!state()->autoStartLaunchHidden))
    update([](SettingsTabVm& vm) { vm.autoStartLaunchHidden = !vm.autoStartLaunchHidden; });
}

void SettingsTabController::toggleShowInContextMenu() {
  const bool ok =
      state()->showInContextMenu ? _deps.platform.disableContextMenu() : _deps.platform.enableContextMenu();
  if (ok) update([](SettingsTabVm& vm) { vm.showInContextMenu = !vm.showInContextMenu; });
}

void SettingsTabController::setAdvanced(bool value) {
  update([value](SettingsTabVm& vm) { vm.advanced = value; });
}

void SettingsTabController::restartServer() {
  const auto settings = *_deps.settings.state();
  try {
    const auto started = _deps.server.restartServer(settings.alias, settings.https, settings.port);
    // No started server: neither the texts nor the settings change.
    if (!started) return;
    // The fields and then the settings take the values the server really uses, e.g. a port it
    // replaced shows up in both.
    update([&](SettingsTabVm& vm) {
      vm.aliasText = started->alias;
      vm.portText = std::to_string(started->port);
    });
    _deps.settings.setAlias(started->alias);
    _deps.settings.setPort(started->port);
  } catch (const std::exception& e) {
    log().warning("Restarting the server failed", e.what());
    // The settings were not written yet, so a failed restart leaves them untouched.
    _deps.ui.showToast(ReadableError::of(e));
  }
}

void SettingsTabController::startServer() {
  try {
    _deps.server.startServerFromSettings();
  } catch (const std::exception& e) {
    log().warning("Starting the server failed", e.what());
    _deps.ui.showToast(ReadableError::of(e));
  }
}

void SettingsTabController::stopServer() {
  _deps.server.stopServer();
}

void SettingsTabController::editAlias() {
  const auto current = _deps.settings.state()->alias;
  // A weak reference does not keep the controller alive for the dialog; `lock` fails once it is
  // gone.
  std::weak_ptr<SettingsTabController> weak = weak_from_this();
  showDialog(_deps.ui, settingsRoutes::aliasDialog, AliasDialogArgs{current}, [weak](nlohmann::json answer) {
    auto self = weak.lock();
    // Anything but a string, such as the null of a dismissed dialog, leaves the alias as it was.
    if (!self || self->_disposed || !answer.is_string()) return;
    const auto& alias = answer.get_ref<const std::string&>();
    // The dialog refuses an empty field; an answer that is empty anyway is not a name.
    if (alias.empty() || alias == self->_deps.settings.state()->alias) return;
    self->_deps.settings.setAlias(alias);
  });
}

void SettingsTabController::setAutoFinish(bool value) {
  _deps.settings.setAutoFinish(value);
}

void SettingsTabController::askPin(std::function<void(SettingsTabController&, const std::string&)> then) {
  std::weak_ptr<SettingsTabController> weak = weak_from_this();
  // The user types a new PIN here: the digits are shown while typing.
  showDialog(_deps.ui, transferRoutes::pinDialog,
             PinDialogArgs{.invalidPinShown = false, .hideDigits = false},
             [weak, then = std::move(then)](nlohmann::json answer) {
               auto self = weak.lock();
               if (!self || self->_disposed || !isPin(answer)) return;
               // The digits are copied out of the answer for `then`.
               then(*self, answer.get<std::string>());
             });
}

void SettingsTabController::setOpenPin(bool on) {
  if (!on) {
    // Only the active PIN is cleared; the remembered one in storage stays for the next switch-on.
    _deps.settings.setReceivePin(std::nullopt);
    _deps.settings.setOpenPin(false);
    return;
  }
  // With a remembered PIN the switch turns on at once, without a dialog.
  if (const auto remembered = _deps.storage.getReceivedPwd()) {
    _deps.settings.setOpenPin(true);
    _deps.settings.setReceivePin(*remembered);
    return;
  }
  // The flag is set only after a valid PIN arrives; a dismissed dialog leaves it off and stores
  // nothing.
  askPin([](SettingsTabController& self, const std::string& pin) {
    self._deps.storage.setReceivedPwd(pin);
    self._deps.settings.setReceivePin(pin);
    self._deps.settings.setOpenPin(true);
  });
}

void SettingsTabController::changePin() {
  // The open-PIN flag is untouched: only the remembered and the active PIN are replaced.
  askPin([](SettingsTabController& self, const std::string& pin) {
    self._deps.storage.setReceivedPwd(pin);
    self._deps.settings.setReceivePin(pin);
  });
}

void SettingsTabController::setShowPwd(bool value) {
  _deps.settings.setShowPwd(value);
}

void SettingsTabController::setQuickSave(bool value) {
  _deps.settings.setQuickSave(value);
  // The notice's answer is ignored.
  if (value)
    _deps.ui.showDialog(settingsRoutes::quickSaveNotice, nlohmann::json::object(), [](nlohmann::json) {});
}

void SettingsTabController::checkForUpdate() {
  // Offline, the translated "supplement.noNet" text is shown as a toast and nothing is opened.
  if (!_deps.platform.isNetConnected()) {
    _deps.ui.showToast(text("supplement.noNet"));
    return;
  }
  _deps.platform.openUrl(_deps.downloadPage);
}

}  // namespace kestrow
