#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/i18n/app_locale.h"
#include "core/model/device_type.h"
#include "core/model/record_mapper.h"
#include "core/model/send_mode.h"
#include "core/persistence/color_mode.h"

namespace kestrow {

// Every user setting, held in memory only: each field is stored under its own preference key.
struct SettingsState {
  std::string showToken;
  std::string alias;
  ThemeMode theme = ThemeMode::system;
  ColorMode colorMode = ColorMode::drovik;
  std::optional<AppLocale> locale;  // none: follow the device
  std::int64_t port = 7826;
  std::string multicastGroup = "224.0.0.131";
  std::optional<std::string> destination;
  bool saveToGallery = true;
  bool saveToHistory = true;
  bool quickSave = false;
  std::optional<std::string> receivePin;
  bool openPin = false;
  bool showPwd = false;
  bool autoFinish = false;
  bool minimizeToTray = false;
  bool https = true;
  SendMode sendMode = SendMode::single;
  bool saveWindowPlacement = true;
  bool enableAnimations = true;
  std::optional<DeviceType> deviceType;
  std::optional<std::string> deviceModel;
  bool shareViaLinkAutoAccept = false;
  std::int64_t discoveryTimeout = 500;

  bool operator==(const SettingsState&) const = default;
};
KESTROW_RECORD(SettingsState,
               (showToken, alias, theme, colorMode, locale, port, multicastGroup, destination, saveToGallery,
                saveToHistory, quickSave, receivePin, openPin, showPwd, autoFinish, minimizeToTray, https,
                sendMode, saveWindowPlacement, enableAnimations, deviceType, deviceModel,
                shareViaLinkAutoAccept, discoveryTimeout))

template <>
struct RecordOptions<SettingsState> : DefaultRecordOptions {
  // The text form goes to logs; the token and the PIN do not.
  static bool isSecret(std::string_view field) { return field == "showToken" || field == "receivePin"; }
};

}  // namespace kestrow
