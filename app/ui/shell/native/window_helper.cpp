/*
 * Drives the window port and reports the sleep state after each show or hide. The flag is set
 * outside the try, so it is reported even when the port throws.
 */
#include "shell/native/window_helper.h"

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& windowHelperLog() {
  return Logger::named("WindowHelper");
}

}  // namespace

void WindowHelper::showFromTray() {
  try {
    _window.show();
    _window.focus();
  } catch (const std::exception& e) {
    windowHelperLog().warning("Failed to show the window", e.what());
  }
  setAsleep(false);
}

void WindowHelper::hideToTray() {
  try {
    // When no tray check was given, this counts as no tray and the window is minimised.
    if (_trayAvailable && _trayAvailable()) {
      _window.hide();
    } else {
      _window.minimize();
    }
  } catch (const std::exception& e) {
    windowHelperLog().warning("Failed to hide the window", e.what());
  }
  setAsleep(true);
}

}  // namespace kestrow
