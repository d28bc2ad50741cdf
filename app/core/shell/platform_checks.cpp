/*
 * Tells whether the desktop session is Wayland, using the session-type environment variable.
 */
#include "core/shell/platform_checks.h"

#include <cstdlib>
#include <string_view>

namespace kestrow {

bool checkPlatformIsNotWaylandDesktop(const char* xdgSessionType) {
  if (currentPlatform() != Platform::linuxDesktop) return true;
  // Only Linux desktops consult the variable; unset, or any value other than exactly "wayland",
  // counts as not Wayland.
  return xdgSessionType == nullptr || std::string_view(xdgSessionType) != "wayland";
}

bool checkPlatformIsNotWaylandDesktop() {
  return checkPlatformIsNotWaylandDesktop(std::getenv("XDG_SESSION_TYPE"));
}

}  // namespace kestrow
