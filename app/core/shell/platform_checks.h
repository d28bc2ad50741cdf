#pragma once

#include <initializer_list>

namespace kestrow {

enum class Platform { android, iOS, linuxDesktop, macOS, windows };

// The platform this build runs on; a constant of the build.
constexpr Platform currentPlatform() {
  return Platform::linuxDesktop;
}

constexpr bool checkPlatform(std::initializer_list<Platform> platforms) {
  for (auto p : platforms) {
    if (p == currentPlatform()) return true;
  }
  return false;
}

constexpr bool checkPlatformIsDesktop() {
  return checkPlatform({Platform::linuxDesktop, Platform::windows, Platform::macOS});
}
// Whether this kind of build has a tray at all; whether the running desktop shows one is asked of
// the tray itself.
constexpr bool checkPlatformHasTray() {
  return checkPlatform({Platform::windows, Platform::macOS, Platform::linuxDesktop});
}
constexpr bool checkPlatformWithFileSystem() {
  return checkPlatform({Platform::linuxDesktop, Platform::windows, Platform::android, Platform::macOS});
}
constexpr bool checkPlatformCanReceiveShareIntent() {
  return checkPlatform({Platform::android, Platform::iOS});
}

// False only on a Wayland session, where a window can neither read nor set its position.
bool checkPlatformIsNotWaylandDesktop();
bool checkPlatformIsNotWaylandDesktop(const char* xdgSessionType);

}  // namespace kestrow
