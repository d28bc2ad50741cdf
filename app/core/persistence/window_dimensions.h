#pragma once

namespace kestrow {

// A window's stored placement, in logical pixels.
struct WindowPosition {
  double x = 0;
  double y = 0;
  bool operator==(const WindowPosition&) const = default;
};

struct WindowSize {
  double width = 0;
  double height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct WindowDimensions {
  WindowPosition position;
  WindowSize size;
  bool operator==(const WindowDimensions&) const = default;
};

}  // namespace kestrow
