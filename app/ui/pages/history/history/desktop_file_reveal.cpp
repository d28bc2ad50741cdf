/*
 * Carries reveal and open-folder requests from any thread to the GUI thread, where the shared
 * Desktop's file opener performs them; empty paths are ignored.
 */
#include "pages/history/history/desktop_file_reveal.h"

#include <QString>

#include "bridge/gui_executor.h"

namespace kestrow {

DesktopFileReveal::DesktopFileReveal() : _desktop(std::make_shared<Desktop>()) {}

DesktopFileReveal::~DesktopFileReveal() = default;

void DesktopFileReveal::revealFile(const std::string& path) {
  if (path.empty()) return;
  // Each task holds the Desktop by shared pointer, so the task can still run after this object is
  // destroyed.
  guiExecutor()(
      [desktop = _desktop, path = QString::fromStdString(path)] { desktop->files.revealFileInSystem(path); });
}

void DesktopFileReveal::openFolder(const std::string& path) {
  if (path.empty()) return;
  guiExecutor()(
      [desktop = _desktop, path = QString::fromStdString(path)] { desktop->files.openFolder(path); });
}

}  // namespace kestrow
