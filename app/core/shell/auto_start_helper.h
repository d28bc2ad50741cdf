#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrow {

// Starting with the user's session: an XDG autostart entry "<appId>.desktop" in the autostart folder
// of the user's configuration directory. Every failure is logged on "AutoStartHelper" and answered
// with false; nothing throws.
class AutoStartHelper {
 public:
  AutoStartHelper(std::filesystem::path configHome, std::string appId, std::string appName,
                  std::filesystem::path executable);

  // The helper for the running program, in the user's configuration directory; none when neither
  // the directory nor the program's path can be found. Usable before any window exists (the
  // preference migration enables autostart while the program starts).
  static std::optional<AutoStartHelper> forThisProgram(std::string appId, std::string appName);

  // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
  static std::optional<std::filesystem::path> configHomeFromEnvironment();

  std::filesystem::path entryPath() const;

  // Writes the entry in one piece (replacing any earlier one); with `startHidden` the program is
  // started with "--hidden".
  bool enableAutoStart(bool startHidden) const;
  // Deletes the entry; a missing entry is a failure.
  bool disableAutoStart() const;
  bool isAutoStartEnabled() const;
  bool isAutoStartHidden() const;

  // The text of the entry. Throws std::invalid_argument for a path that cannot be written in one.
  static std::string desktopEntry(const std::string& appName, const std::filesystem::path& executable,
                                  bool startHidden);

 private:
  std::filesystem::path _configHome;
  std::string _appId;
  std::string _appName;
  std::filesystem::path _executable;
};

}  // namespace kestrow
