/*
 * Decides where the main window opens and which moves and resizes are remembered. At start-up the
 * stored placement is read only when the user wants it kept, then checked against the usable area
 * of the displays, and either restored or replaced by a default size centred on screen.
 * keepOnScreen then pulls the final window into one display. The store calls write to the
 * persistence service, and positions that lie on no display are not written.
 */
#include "core/persistence/window_dimensions_controller.h"

#include <algorithm>

namespace kestrow {
namespace {

// Half-open on the far edges: a point exactly at usableX() + usableWidth() lies on the display to
// the right, not on this one.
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

bool WindowDimensionsController::initDimensionsConfiguration(WindowPort& window) {
  return initDimensionsConfiguration(window, storedPlacement(*_persistence));
}

std::optional<WindowDimensions> WindowDimensionsController::storedPlacement(
    const PersistenceService& persistence) {
  // With saving switched off, a placement that is stored anyway is ignored.
  if (!persistence.getSaveWindowPlacement()) return std::nullopt;
  return persistence.getWindowLastDimensions();
}

bool WindowDimensionsController::initDimensionsConfiguration(WindowPort& window,
                                                             const std::optional<WindowDimensions>& stored) {
  window.setMinimumSize(minimumSize);
  // Both corners must lie on some display; a stored width or height of zero or less fails and
  // falls back to the default.
  if (stored && isInScreenBounds(stored->position, stored->size)) {
    window.setSize(stored->size);
    window.setPosition(stored->position);
    return true;
  }
  const auto primary = _screens->primaryDisplay();
  // For example, a primary usable width of 1200 gives 900x600, and one of 1199 gives 400x500.
  window.setSize(primary.usableWidth() >= largeScreenWidth ? largeDefaultSize : smallDefaultSize);
  window.center();
  return false;
}

void WindowDimensionsController::keepOnScreen(WindowPort& window, WindowDimensions placed, bool centre) {
  const auto displays = _screens->displays();
  const double midX = placed.position.x + placed.size.width / 2;
  const double midY = placed.position.y + placed.size.height / 2;
  // The display under the window's middle, else the one it overlaps most, else the primary one.
  const DisplayInfo* chosen = nullptr;
  double bestOverlap = 0;
  // The first display that holds the middle wins at once. Until then the largest positive overlap
  // area is tracked, so a window touching no display leaves chosen null.
  for (const auto& d : displays) {
    if (holdsTopLeft(d, midX, midY)) {
      chosen = &d;
      break;
    }
    const double w = std::min(placed.position.x + placed.size.width, d.usableX() + d.usableWidth()) -
                     std::max(placed.position.x, d.usableX());
    const double h = std::min(placed.position.y + placed.size.height, d.usableY() + d.usableHeight()) -
                     std::max(placed.position.y, d.usableY());
    if (w > 0 && h > 0 && w * h > bestOverlap) {
      bestOverlap = w * h;
      chosen = &d;
    }
  }
  const DisplayInfo display = chosen ? *chosen : _screens->primaryDisplay();
  // Centres when asked, then clamps so the far edge stays inside; when the window is longer than
  // the area, the outer max pins its start at areaStart. For example, start 1900 and length 400 in
  // an area 0..1920 give 1520, and length 2000 gives 0.
  const auto fit = [](double start, double length, double areaStart, double areaLength, bool middle) {
    if (middle) start = areaStart + (areaLength - length) / 2;
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
  };
  const WindowPosition position{
      fit(placed.position.x, placed.size.width, display.usableX(), display.usableWidth(), centre),
      fit(placed.position.y, placed.size.height, display.usableY(), display.usableHeight(), centre)};
  // Only a changed position is applied, so a window that already fits gets no move call.
  if (position != placed.position) window.setPosition(position);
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
  // The top-left corner was already checked above; a size of zero or less is rejected before the
  // far corner is tested.
  if (size->width <= 0 || size->height <= 0) return false;
  return anyDisplay(holdsBottomRight, position.x + size->width, position.y + size->height);
}

void WindowDimensionsController::storeDimensions(WindowPosition position, WindowSize size) {
  // An off-screen position is dropped and the last stored one is kept; storeSize makes no such
  // check.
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
