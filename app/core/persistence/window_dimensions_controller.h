#pragma once

#include <memory>
#include <optional>

#include "core/persistence/persistence_service.h"
#include "core/persistence/screen_port.h"

namespace kestrow {

// Chooses the main window's first placement and keeps it up to date in the store.
//
// A placement counts as on screen when it lies on the usable area of the displays as the desktop
// arranges them, whatever side of the primary display they are on.
class WindowDimensionsController {
 public:
  static constexpr WindowSize minimumSize{400, 500};
  static constexpr WindowSize largeDefaultSize{900, 600};
  static constexpr WindowSize smallDefaultSize{400, 500};
  static constexpr double largeScreenWidth = 1200;

  WindowDimensionsController(std::shared_ptr<PersistenceService> persistence,
                             std::shared_ptr<ScreenPort> screens)
      : _persistence(std::move(persistence)), _screens(std::move(screens)) {}

  // Sets the minimum size, then the stored placement when it is wanted and on screen, else a size
  // suiting the primary display, centred. True when the stored placement was taken.
  bool initDimensionsConfiguration(WindowPort& window);
  // The same from a placement read earlier (`storedPlacement`): the window is placed on the GUI
  // thread while the store belongs to the running core loop.
  bool initDimensionsConfiguration(WindowPort& window, const std::optional<WindowDimensions>& stored);
  // Once the window has its final size (start-up fixes it after the placement above): centred on the
  // display it opens on when `centre`, and in any case moved inside that display's usable area, so
  // that no part of it starts off screen or under a panel. A window larger than the area keeps its
  // top-left corner on it.
  void keepOnScreen(WindowPort& window, WindowDimensions placed, bool centre);
  // The stored placement when the user wants it restored, else none.
  static std::optional<WindowDimensions> storedPlacement(const PersistenceService& persistence);

  // Without a size: the point lies on a display's usable area. With a size: the top-left corner and
  // the bottom-right corner both do (possibly on two displays side by side).
  bool isInScreenBounds(WindowPosition position, std::optional<WindowSize> size = std::nullopt);

  // Called on close: stores x, y, height and width when the position is on screen.
  void storeDimensions(WindowPosition position, WindowSize size);
  // Called after a move: stores x and y when the position is on screen.
  void storePosition(WindowPosition position);
  // Called after a resize: stores height and width.
  void storeSize(WindowSize size);

 private:
  std::shared_ptr<PersistenceService> _persistence;
  std::shared_ptr<ScreenPort> _screens;
};

}  // namespace kestrow
