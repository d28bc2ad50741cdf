/*
 * Adapts Qt to the placement ports. QtScreenPort reports each screen's full geometry and its
 * available area. QtPlacementWindow applies sizes and positions to a guarded window and skips all
 * positioning on Wayland platforms. Each window call does nothing once the window is gone.
 */
#pragma once

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "core/persistence/screen_port.h"

namespace kestrow {

// Window placement over Qt's screens and the main window. On Wayland a client cannot place its
// window, so positions are neither applied nor worth storing; sizes still are.
inline bool windowPositionsWork() {
  return !QGuiApplication::platformName().startsWith("wayland");
}

class QtScreenPort final : public ScreenPort {
 public:
  std::vector<DisplayInfo> displays() override {
    std::vector<DisplayInfo> out;
    for (auto* screen : QGuiApplication::screens()) out.push_back(describe(screen));
    return out;
  }
  DisplayInfo primaryDisplay() override {
    auto* screen = QGuiApplication::primaryScreen();
    // Throws rather than inventing a display when Qt reports no primary screen.
    if (!screen) throw std::runtime_error("No screen available");
    return describe(screen);
  }

 private:
  static DisplayInfo describe(QScreen* screen) {
    const auto g = screen->geometry();
    const auto a = screen->availableGeometry();
    // Qt's integer coordinates become doubles here. The visible area is Qt's available geometry,
    // which leaves out what the desktop reserves, such as panels.
    DisplayInfo info{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    info.visiblePosition = WindowPosition{double(a.x()), double(a.y())};
    info.visibleSize = WindowSize{double(a.width()), double(a.height())};
    return info;
  }
};

class QtPlacementWindow final : public WindowPort {
 public:
  explicit QtPlacementWindow(QWindow* window) : _window(window) {}
  void setMinimumSize(WindowSize size) override {
    if (_window) _window->setMinimumSize(QSize(int(size.width), int(size.height)));
  }
  void setSize(WindowSize size) override {
    if (_window) _window->resize(int(size.width), int(size.height));
  }
  void setPosition(WindowPosition position) override {
    if (_window && windowPositionsWork()) _window->setPosition(int(position.x), int(position.y));
  }
  void center() override {
    if (!_window || !windowPositionsWork()) return;
    // A window that is not yet on a screen is centred on the primary one.
    auto* screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const auto area = screen->availableGeometry();
    // For an available area at (0, 0) of 1920×1040 and an 800×600 window, the position is (560,
    // 220).
    _window->setPosition(area.x() + (area.width() - _window->width()) / 2,
                         area.y() + (area.height() - _window->height()) / 2);
  }

 private:
  QPointer<QWindow> _window;
};

}  // namespace kestrow
