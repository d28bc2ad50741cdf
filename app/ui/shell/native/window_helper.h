#pragma once

#include <functional>

#include "shell/native/native_window_port.h"

namespace kestrow {

// Showing the window from the tray and putting it away. Every call keeps the sleep flag in step:
// asleep while the window is hidden or minimised.
class WindowHelper {
 public:
  using SleepSink = std::function<void(bool asleep)>;
  using TrayAvailable = std::function<bool()>;

  WindowHelper(NativeWindowPort& window, TrayAvailable trayAvailable, SleepSink sleep = {})
      : _window(window), _trayAvailable(std::move(trayAvailable)), _sleep(std::move(sleep)) {}

  void setSleepSink(SleepSink sleep) { _sleep = std::move(sleep); }

  // Shows the window and gives it the focus.
  void showFromTray();
  // Hides the window to the tray. Without a tray (a desktop that shows none) the window is minimised
  // instead, so it always stays reachable from the task bar.
  void hideToTray();

 private:
  void setAsleep(bool asleep) {
    if (_sleep) _sleep(asleep);
  }

  NativeWindowPort& _window;
  TrayAvailable _trayAvailable;
  SleepSink _sleep;
};

}  // namespace kestrow
