#pragma once

#include <filesystem>

namespace kestrow {

// Where the stores live.
struct StoragePaths {
  static constexpr const char* portableFileName = "settings.json";
  static constexpr const char* preferenceFileName = "preferences.json";

  std::filesystem::path executableDir;  // a "settings.json" here switches to portable mode
  std::filesystem::path configDir;      // the preference file
  std::filesystem::path dataDir;        // the credential file

  // The running executable's directory and the XDG base directories ($XDG_CONFIG_HOME or ~/.config,
  // $XDG_DATA_HOME or ~/.local/share), each with "kestrow" appended.
  static StoragePaths fromEnvironment();
};

}  // namespace kestrow
