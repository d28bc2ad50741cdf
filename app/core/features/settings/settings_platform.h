#pragma once

#include <string>

namespace kestrow {

// What the settings screens ask of the desktop: the session autostart entry, the file manager's
// context menu, whether any network is reachable, and the external browser. Called on the core loop;
// every call answers at once and never throws (a failure is logged by the implementation and answered
// with false).
class SettingsPlatform {
 public:
  virtual ~SettingsPlatform() = default;

  virtual bool isAutoStartEnabled() = 0;
  virtual bool isAutoStartHidden() = 0;
  virtual bool enableAutoStart(bool startHidden) = 0;
  virtual bool disableAutoStart() = 0;

  virtual bool isContextMenuEnabled() = 0;
  virtual bool enableContextMenu() = 0;
  virtual bool disableContextMenu() = 0;

  virtual bool isNetConnected() = 0;
  // Opens the address in the external browser; a page that cannot be opened fails silently.
  virtual void openUrl(const std::string& url) = 0;
};

}  // namespace kestrow
