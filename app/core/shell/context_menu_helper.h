#pragma once

namespace kestrow {

// The file-manager context-menu entry exists on other systems only; here every answer is "not
// there" so that the settings tab hides its switch and the migration has nothing to undo.
inline bool isContextMenuEnabled() {
  return false;
}
inline bool enableContextMenu() {
  return false;
}
inline bool disableContextMenu() {
  return false;
}

}  // namespace kestrow
