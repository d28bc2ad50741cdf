#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <optional>

#include "core/features/settings/settings_platform.h"
#include "core/shell/auto_start_helper.h"

namespace kestrow {

// The desktop behind the settings screens: the session autostart entry, no file-manager menu, the
// network's reachability, and the browser. Built on the GUI thread; its SettingsPlatform calls run on
// the core loop and never touch Qt objects there.
class QtSettingsPlatform final : public QObject, public SettingsPlatform {
  Q_OBJECT

 public:
  using OpenUrl = std::function<void(const std::string& url)>;

  // `openUrl` runs on the GUI thread. Without an autostart helper (no configuration directory) the
  // entry is never there and cannot be made.
  QtSettingsPlatform(std::optional<AutoStartHelper> autoStart, OpenUrl openUrl, QObject* parent = nullptr);

  bool isAutoStartEnabled() override { return _autoStart && _autoStart->isAutoStartEnabled(); }
  bool isAutoStartHidden() override { return _autoStart && _autoStart->isAutoStartHidden(); }
  bool enableAutoStart(bool startHidden) override {
    return _autoStart && _autoStart->enableAutoStart(startHidden);
  }
  bool disableAutoStart() override { return _autoStart && _autoStart->disableAutoStart(); }
  bool isContextMenuEnabled() override;
  bool enableContextMenu() override;
  bool disableContextMenu() override;
  bool isNetConnected() override;
  void openUrl(const std::string& url) override;

 private:
  // On the GUI thread.
  void followReachability();

  const std::optional<AutoStartHelper> _autoStart;
  OpenUrl _openUrl;
  // -1 while the system offers no reachability backend (or it was not asked yet); then the interfaces
  // decide.
  std::atomic<int> _reachable{-1};
  std::atomic<bool> _reachabilityAsked{false};
};

}  // namespace kestrow
