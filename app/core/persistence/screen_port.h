#pragma once

#include <optional>
#include <vector>

#include "core/persistence/window_dimensions.h"

namespace kestrow {

// One display as the desktop arranges it, in logical pixels of the shared desktop space.
struct DisplayInfo {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // The part left to windows (without panels, menu bar and dock), when the system tells it.
  std::optional<WindowPosition> visiblePosition;
  std::optional<WindowSize> visibleSize;

  // The visible area when known, else the whole display.
  double usableX() const { return visiblePosition ? visiblePosition->x : x; }
  double usableY() const { return visiblePosition ? visiblePosition->y : y; }
  double usableWidth() const { return visibleSize ? visibleSize->width : width; }
  double usableHeight() const { return visibleSize ? visibleSize->height : height; }
};

// What window placement needs of the screen-information service. Implemented over the toolkit in
// the app, by fakes in tests. Failures are exceptions and reach the caller.
class ScreenPort {
 public:
  virtual ~ScreenPort() = default;
  virtual std::vector<DisplayInfo> displays() = 0;
  virtual DisplayInfo primaryDisplay() = 0;
};

// What window placement needs of the window manager.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual void setMinimumSize(WindowSize size) = 0;
  virtual void setSize(WindowSize size) = 0;
  virtual void setPosition(WindowPosition position) = 0;
  virtual void center() = 0;
};

}  // namespace kestrow
