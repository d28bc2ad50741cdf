#pragma once

#include <cstdint>

#include "shell/theme/color_scheme.h"

namespace kestrow {

// Colour schemes generated from one seed colour the way material 3 does it ("tonal spot"): five
// tonal palettes in the HCT colour space (hue, chroma, tone) and a fixed tone per role. Used for the
// desktop's accent colour; the shipped schemes of the seed 0xFF7F7FD6 are data.
class SeedScheme {
 public:
  static ColorScheme generate(QColor seed, bool dark);

  // The colour of this hue (degrees), chroma and tone (L*, 0 to 100), as close as sRGB allows.
  static std::uint32_t solveToArgb(double hue, double chroma, double tone);
  // Hue and chroma of a colour.
  static void hueAndChroma(std::uint32_t argb, double& hue, double& chroma);
};

}  // namespace kestrow
