#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/device_info_result.h"
#include "core/persistence/color_mode.h"
#include "core/persistence/settings_state.h"

namespace kestrow {

// What the settings screens read of the running server. The server's own record carries the
// listening socket; the screens need only these three values.
struct RunningServer {
  std::string alias;
  std::int64_t port = 0;
  bool https = false;

  bool operator==(const RunningServer&) const = default;
};

// The settings screens' view model: the user's settings, the running server (none while stopped),
// the own device, the editing texts of the advanced fields, and the desktop integration flags.
// Replaced whole by SettingsTabController on every change.
struct SettingsTabVm {
  static constexpr std::int64_t defaultPort = 7826;
  static constexpr const char* defaultMulticastGroup = "224.0.0.131";

  bool advanced = false;
  std::string aliasText;
  std::string deviceModelText;
  std::string portText;
  std::string timeoutText;
  std::string multicastText;
  SettingsState settings;
  std::optional<RunningServer> serverState;
  DeviceInfoResult deviceInfo;
  std::vector<ThemeMode> themeModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};
  std::vector<ColorMode> colorModes;
  bool autoStart = false;
  bool autoStartLaunchHidden = false;
  bool showInContextMenu = false;

  // A running server whose alias, port or protocol differ from the settings serves the old values
  // until it is restarted.
  bool needsRestart() const {
    return serverState && (serverState->alias != settings.alias || serverState->port != settings.port ||
                           serverState->https != settings.https);
  }
  bool portWarning() const { return settings.port != defaultPort; }
  bool multicastWarning() const { return settings.multicastGroup != defaultMulticastGroup; }

  bool operator==(const SettingsTabVm&) const = default;
};

}  // namespace kestrow
