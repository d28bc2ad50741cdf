#include "core/persistence/window_dimensions_controller.h"

namespace kestrow {
namespace {

bool holdsTopLeft(const DisplayInfo& d, double x, double y) {
  return x >= d.usableX() && x < d.usableX() + d.usableWidth() && y >= d.usableY() &&
         y < d.usableY() + d.usableHeight();
}

// The far corner may touch the right and bottom edges: a window filling the display is on it.
bool holdsBottomRight(const DisplayInfo& d, double x, double y) {
  return x > d.usableX() && x <= d.usableX() + d.usableWidth() && y > d.usableY() &&
         y <= d.usableY() + d.usableHeight();
}

}  // namespace

void WindowDimensionsController::initDimensionsConfiguration(WindowPort& window) {
  initDimensionsConfiguration(window, storedPlacement(*_persistence));
}

std::optional<WindowDimensions> WindowDimensionsController::storedPlacement(
    const PersistenceService& persistence) {
  if (!persistence.getSaveWindowPlacement()) return std::nullopt;
  return persistence.getWindowLastDimensions();
}

void WindowDimensionsController::initDimensionsConfiguration(WindowPort& window,
                                                             const std::optional<WindowDimensions>& stored) {
  window.setMinimumSize(minimumSize);
  if (stored && isInScreenBounds(stored->position, stored->size)) {
    window.setSize(stored->size);
    window.setPosition(stored->position);
    return;
  }
  const auto primary = _screens->primaryDisplay();
  window.setSize(primary.usableWidth() >= largeScreenWidth ? largeDefaultSize : smallDefaultSize);
  window.center();
}

bool WindowDimensionsController::isInScreenBounds(WindowPosition position, std::optional<WindowSize> size) {
  const auto displays = _screens->displays();
  const auto anyDisplay = [&](auto&& holds, double x, double y) {
    for (const auto& display : displays) {
      if (holds(display, x, y)) return true;
    }
    return false;
  };
  if (!anyDisplay(holdsTopLeft, position.x, position.y)) return false;
  if (!size) return true;
  if (size->width <= 0 || size->height <= 0) return false;
  return anyDisplay(holdsBottomRight, position.x + size->width, position.y + size->height);
}

void WindowDimensionsController::storeDimensions(WindowPosition position, WindowSize size) {
  if (!isInScreenBounds(position)) return;
  _persistence->setWindowOffsetX(position.x);
  _persistence->setWindowOffsetY(position.y);
  _persistence->setWindowHeight(size.height);
  _persistence->setWindowWidth(size.width);
}

void WindowDimensionsController::storePosition(WindowPosition position) {
  if (!isInScreenBounds(position)) return;
  _persistence->setWindowOffsetX(position.x);
  _persistence->setWindowOffsetY(position.y);
}

void WindowDimensionsController::storeSize(WindowSize size) {
  _persistence->setWindowHeight(size.height);
  _persistence->setWindowWidth(size.width);
}

}  // namespace kestrow
