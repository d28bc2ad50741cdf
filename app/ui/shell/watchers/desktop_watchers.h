#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/state_mirror.h"
#include "core/features/home/home_page_controller.h"
#include "core/persistence/settings_state.h"
#include "core/persistence/window_dimensions_controller.h"

namespace kestrow {

class SettingsService;
class ShellKit;

// Turns desktop events into the system's actions: closing the window (to the tray or quitting, with
// the placement stored), moves and resizes (stored once the window has come to rest), minimise and restore
// (the sleep flag), the tray menu, keyboard shortcuts (close, paste) and the application's life cycle.
class DesktopWatchers : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool asleep READ asleep NOTIFY asleepChanged)

 public:
  struct Hooks {
    // Paths from the clipboard or a drop for the send selection.
    std::function<void(std::vector<std::string> paths)> addToSelection;
    std::function<void(AppLifecycleState state)> lifecycle;
    std::function<void(int exitCode)> quit;
  };

  DesktopWatchers(CoreLoop& loop, SettingsService& settings,
                  std::shared_ptr<WindowDimensionsController> placement, ShellKit& shell,
                  HomePageController& home, Hooks hooks, QObject* parent = nullptr);

  void attachWindow(QWindow* window);
  bool asleep() const { return _asleep; }
  void setAsleep(bool asleep);

  // How long the window must rest after a move or resize before its placement is stored.
  static constexpr std::chrono::milliseconds defaultPlacementQuietPeriod{500};
  void setPlacementQuietPeriod(std::chrono::milliseconds period) { _placementTimer.setInterval(period); }
  // A move or resize waits for the window to rest.
  bool placementPending() const { return _placementTimer.isActive(); }
  // Hands a placement still waiting for rest to the core loop now (shutdown).
  void flushPlacement();

  // The close button or Ctrl+W: store the placement, then hide to the tray or quit as the settings say.
  Q_INVOKABLE void closeWindow();
  // Ctrl+V outside text fields: files on the clipboard join the send selection, then the send tab.
  Q_INVOKABLE void pasteFiles();

 signals:
  void asleepChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTrayItem(const QString& key);
  void onApplicationState(Qt::ApplicationState state);
  void storeRestingPlacement();

  CoreLoop& _loop;
  StateMirror<SettingsState> _settings;
  std::shared_ptr<WindowDimensionsController> _placement;
  ShellKit& _shell;
  HomePageController& _home;
  Hooks _hooks;
  QPointer<QWindow> _window;
  bool _asleep = false;
  QTimer _placementTimer;
  std::optional<WindowPosition> _movedTo;
  std::optional<WindowSize> _resizedTo;
};

}  // namespace kestrow
