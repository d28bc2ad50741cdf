/*
 * Holds the settings record as a notifier: the constructor reads every field once from the
 * persistence service through `init`. Each setter then writes one value to the store and
 * afterwards publishes it with `update`. Because the store call comes first, a throw from it skips
 * `update`.
 */
#include "core/persistence/settings_service.h"

namespace kestrow {

SettingsService::SettingsService(std::shared_ptr<PersistenceService> persistence)
    : Notifier<SettingsState>(init(*persistence)), _persistence(std::move(persistence)) {}

SettingsState SettingsService::init(PersistenceService& p) {
  // All 24 fields are assigned below, so the defaults of `SettingsState` never reach the first
  // state; the store's getters decide every starting value.
  SettingsState s;
  s.showToken = p.getShowToken();
  s.alias = p.getAlias();
  s.theme = p.getTheme();
  s.colorMode = p.getColorMode();
  s.locale = p.getLocale();
  s.port = p.getPort();
  s.multicastGroup = p.getMulticastGroup();
  s.destination = p.getDestination();
  s.saveToGallery = p.isSaveToGallery();
  s.saveToHistory = p.isSaveToHistory();
  s.quickSave = p.isQuickSave();
  // Read like any other field, though the record's text form leaves it out of logs.
  s.receivePin = p.getReceivePin();
  s.autoFinish = p.isAutoFinish();
  s.minimizeToTray = p.isMinimizeToTray();
  s.https = p.isHttps();
  s.sendMode = p.getSendMode();
  s.saveWindowPlacement = p.getSaveWindowPlacement();
  s.enableAnimations = p.getEnableAnimations();
  s.deviceType = p.getDeviceType();
  s.deviceModel = p.getDeviceModel();
  s.shareViaLinkAutoAccept = p.getShareViaLinkAutoAccept();
  s.discoveryTimeout = p.getDiscoveryTimeout();
  s.openPin = p.isOpenPin();
  s.showPwd = p.isShowPwd();
  return s;
}

void SettingsService::setAlias(const std::string& alias) {
  _persistence->setAlias(alias);
  update([&](SettingsState& s) { s.alias = alias; });
}

void SettingsService::setTheme(ThemeMode theme) {
  _persistence->setTheme(theme);
  update([&](SettingsState& s) { s.theme = theme; });
}

void SettingsService::setColorMode(ColorMode mode) {
  _persistence->setColorMode(mode);
  update([&](SettingsState& s) { s.colorMode = mode; });
}

void SettingsService::setLocale(std::optional<AppLocale> locale) {
  _persistence->setLocale(locale);
  update([&](SettingsState& s) { s.locale = locale; });
}

void SettingsService::setPort(std::int64_t port) {
  // No range is checked here, so a value such as 70000 reaches the store and the state unchanged.
  _persistence->setPort(port);
  update([&](SettingsState& s) { s.port = port; });
}

void SettingsService::setQuickSave(bool value) {
  _persistence->setQuickSave(value);
  update([&](SettingsState& s) { s.quickSave = value; });
}

void SettingsService::setReceivePin(const std::optional<std::string>& pin) {
  _persistence->setReceivePin(pin);
  update([&](SettingsState& s) { s.receivePin = pin; });
}

void SettingsService::setOpenPin(bool value) {
  _persistence->setOpenPin(value);
  update([&](SettingsState& s) { s.openPin = value; });
}

void SettingsService::setShowPwd(bool value) {
  _persistence->setShowPwd(value);
  update([&](SettingsState& s) { s.showPwd = value; });
}

void SettingsService::setAutoFinish(bool value) {
  _persistence->setAutoFinish(value);
  update([&](SettingsState& s) { s.autoFinish = value; });
}

void SettingsService::setSendMode(SendMode mode) {
  _persistence->setSendMode(mode);
  update([&](SettingsState& s) { s.sendMode = mode; });
}

}  // namespace kestrow
