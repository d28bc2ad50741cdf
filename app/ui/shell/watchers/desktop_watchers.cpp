/*
 * Turns the attached window's, the tray's and the application's events into stores, sleep changes
 * and hooks. The event filter records the latest move and resize and restarts one single-shot
 * timer; once it fires, storeRestingPlacement posts those values to the core loop and clears them.
 * closeWindow drops anything pending, posts the whole geometry, then hides to the tray or quits as
 * the mirrored settings say. Minimise and restore, like the shell's sleep sink, go through
 * setAsleep, which emits only on a real change.
 */
#include "shell/watchers/desktop_watchers.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMoveEvent>
#include <QResizeEvent>
#include <utility>

#include "core/persistence/settings_service.h"
#include "core/runtime/logger.h"
#include "shell/qt_placement_ports.h"
#include "shell/shell_kit.h"

namespace kestrow {
namespace {
const Logger& desktopWatchersLog() {
  return Logger::named("WindowWatcher");
}
}  // namespace

DesktopWatchers::DesktopWatchers(CoreLoop& loop, SettingsService& settings,
                                 std::shared_ptr<WindowDimensionsController> placement, ShellKit& shell,
                                 HomePageController& home, Hooks hooks, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _settings(loop, settings),
      _placement(std::move(placement)),
      _shell(shell),
      _home(home),
      _hooks(std::move(hooks)) {
  // Dragging a window sends a move event per frame: only where it comes to rest is worth storing.
  _placementTimer.setSingleShot(true);
  _placementTimer.setInterval(defaultPlacementQuietPeriod);
  // Each move or resize restarts the timer, so a drag sending a move per frame stores once, 500 ms
  // after its last event.
  connect(&_placementTimer, &QTimer::timeout, this, &DesktopWatchers::storeRestingPlacement);
  connect(&_shell.tray(), &TrayHelper::menuItemClicked, this, &DesktopWatchers::onTrayItem);
  connect(&_shell.tray(), &TrayHelper::iconClicked, this, [this](bool) { _shell.tray().popUpMenu(); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &DesktopWatchers::onApplicationState);
  // Both this sink and the window-state handler feed setAsleep, whose equality check keeps a
  // repeated state from emitting twice.
  _shell.setSleepSink([this](bool asleep) { setAsleep(asleep); });
}

void DesktopWatchers::attachWindow(QWindow* window) {
  // Re-attaching takes the filter off the previous window so its events stop arriving here.
  if (_window) _window->removeEventFilter(this);
  _window = window;
  if (!_window) return;
  _window->installEventFilter(this);
  connect(_window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
    if (state == Qt::WindowMinimized) setAsleep(true);
    // Other states, such as full screen, leave the sleep flag as it is.
    if (state == Qt::WindowNoState || state == Qt::WindowMaximized) setAsleep(false);
  });
}

void DesktopWatchers::setAsleep(bool asleep) {
  if (asleep == _asleep) return;
  _asleep = asleep;
  emit asleepChanged();
}

bool DesktopWatchers::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window) return false;
  // Placement is stored on the core loop, where the store lives; the window never waits for it.
  switch (event->type()) {
    case QEvent::Close:
      event->ignore();  // the window never closes by itself: the settings decide
      closeWindow();
      return true;
    case QEvent::Move:
      // The position is recorded only when windowPositionsWork() holds; the size is recorded
      // either way.
      if (windowPositionsWork()) {
        const auto p = static_cast<QMoveEvent*>(event)->pos();
        _movedTo = WindowPosition{double(p.x()), double(p.y())};
        _placementTimer.start();
      }
      return false;
    case QEvent::Resize: {
      const auto s = static_cast<QResizeEvent*>(event)->size();
      _resizedTo = WindowSize{double(s.width()), double(s.height())};
      _placementTimer.start();
      return false;
    }
    default:
      return false;
  }
}

void DesktopWatchers::flushPlacement() {
  // With no timer running nothing waits, so nothing is posted.
  if (!_placementTimer.isActive()) return;
  _placementTimer.stop();
  storeRestingPlacement();
}

void DesktopWatchers::storeRestingPlacement() {
  // std::exchange moves the pending values into the task and leaves both empty, so a later rest
  // cannot store them twice; the copied shared_ptr keeps the controller alive until the task runs.
  _loop.post([placement = _placement, position = std::exchange(_movedTo, std::nullopt),
              size = std::exchange(_resizedTo, std::nullopt)] {
    if (position) placement->storePosition(*position);
    if (size) placement->storeSize(*size);
  });
}

void DesktopWatchers::closeWindow() {
  try {
    // Closing stores the whole placement itself; a move still waiting for rest adds nothing.
    _placementTimer.stop();
    _movedTo.reset();
    _resizedTo.reset();
    if (_window) {
      // The geometry is read here on the window's thread; the posted task holds only copies.
      const auto g = _window->geometry();
      const bool withPosition = windowPositionsWork();
      _loop.post([placement = _placement, g, withPosition] {
        if (withPosition) {
          placement->storeDimensions({double(g.x()), double(g.y())}, {double(g.width()), double(g.height())});
        } else {
          placement->storeSize({double(g.width()), double(g.height())});
        }
      });
    }
    if (_settings.state()->minimizeToTray) {
      _shell.window().hideToTray();
    } else {
      // The tray is destroyed before the quit hook runs; without a quit hook the window stays.
      _shell.destroyTray();
      if (_hooks.quit) _hooks.quit(0);
    }
  } catch (const std::exception& e) {
    // A std::exception thrown while closing is logged here and goes no further than this method.
    desktopWatchersLog().warning("Failed to close window", e.what());
  }
}

void DesktopWatchers::pasteFiles() {
  std::vector<std::string> paths;
  if (const auto* mime = QGuiApplication::clipboard()->mimeData(); mime && mime->hasUrls()) {
    for (const auto& url : mime->urls()) {
      // Only local-file URLs are kept; with none, addToSelection is never called.
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
  }
  if (!paths.empty() && _hooks.addToSelection) _hooks.addToSelection(std::move(paths));
  // The send tab shows even when the clipboard held nothing to add.
  _loop.post([home = &_home] { home->dispatch(ChangeTabAction{HomeTab::send}); });
}

void DesktopWatchers::onTrayItem(const QString& key) {
  if (key == "open") {
    _shell.window().showFromTray();
  } else if (key == "close") {
    // Quitting from the tray does not store the placement.
    if (_hooks.quit) _hooks.quit(0);
  }
}

void DesktopWatchers::onApplicationState(Qt::ApplicationState state) {
  // Without a lifecycle hook every state change is ignored.
  if (!_hooks.lifecycle) return;
  switch (state) {
    case Qt::ApplicationActive:
      _hooks.lifecycle(AppLifecycleState::resumed);
      break;
    case Qt::ApplicationInactive:
      _hooks.lifecycle(AppLifecycleState::inactive);
      break;
    case Qt::ApplicationHidden:
      _hooks.lifecycle(AppLifecycleState::hidden);
      break;
    case Qt::ApplicationSuspended:
      _hooks.lifecycle(AppLifecycleState::paused);
      break;
  }
}

}  // namespace kestrow
