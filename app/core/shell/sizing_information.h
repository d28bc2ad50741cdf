#pragma once

namespace kestrow {

// The width classes that the responsive views switch on. Between 700 and 800 neither is set.
struct SizingInformation {
  static constexpr double mobileBelow = 700;
  static constexpr double desktopFrom = 800;

  bool isMobile = false;
  bool isDesktop = false;

  static constexpr SizingInformation forWidth(double width) {
    return {width < mobileBelow, width >= desktopFrom};
  }
};

}  // namespace kestrow
