#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/model/record_mapper.h"

namespace kestrow {

// The colour scheme the window uses; stored by name.
enum class ColorMode { system, drovik, oled, yaru };
KESTROW_ENUM(ColorMode, system, drovik, oled, yaru)

// Light, dark or following the system; stored by name.
enum class ThemeMode { system, light, dark };
KESTROW_ENUM(ThemeMode, system, light, dark)

inline constexpr std::array<ColorMode, 4> allColorModes{ColorMode::system, ColorMode::drovik, ColorMode::oled,
                                                        ColorMode::yaru};
inline constexpr std::array<ThemeMode, 3> allThemeModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};

constexpr const char* colorModeName(ColorMode mode) {
  switch (mode) {
    case ColorMode::system:
      return "system";
    case ColorMode::drovik:
      return "drovik";
    case ColorMode::oled:
      return "oled";
    case ColorMode::yaru:
      return "yaru";
  }
  return "system";
}

constexpr const char* themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return "system";
    case ThemeMode::light:
      return "light";
    case ThemeMode::dark:
      return "dark";
  }
  return "system";
}

// Exact, case-sensitive match of the name; none for any other text.
constexpr std::optional<ColorMode> colorModeFromName(std::string_view name) {
  for (auto mode : allColorModes) {
    if (name == colorModeName(mode)) return mode;
  }
  return std::nullopt;
}

constexpr std::optional<ThemeMode> themeModeFromName(std::string_view name) {
  for (auto mode : allThemeModes) {
    if (name == themeModeName(mode)) return mode;
  }
  return std::nullopt;
}

}  // namespace kestrow
