#pragma once

#include <QPointer>
#include <QWindow>

namespace kestrow {

// What the native helpers do to the main window. An interface so that the tray and close decisions
// are tested without a window system.
class NativeWindowPort {
 public:
  virtual ~NativeWindowPort() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Raises the window and asks for the keyboard focus.
  virtual void focus() = 0;
  virtual void minimize() = 0;
};

// The port over a real window. Does nothing while no window is attached or after it is gone.
class QtNativeWindow final : public NativeWindowPort {
 public:
  void attach(QWindow* window) { _window = window; }
  QWindow* window() const { return _window; }

  void show() override {
    if (!_window) return;
    // A minimised window comes back at its size; a hidden one is shown as it was.
    if (_window->windowStates() & Qt::WindowMinimized) {
      _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized);
    }
    _window->show();
  }
  void hide() override {
    if (_window) _window->hide();
  }
  void focus() override {
    if (!_window) return;
    _window->raise();
    _window->requestActivate();
  }
  void minimize() override {
    if (_window) _window->showMinimized();
  }

 private:
  QPointer<QWindow> _window;
};

}  // namespace kestrow
