#pragma once

#include <QString>

#include "core/features/picking/picking_ports.h"

namespace kestrow {

class CoreLoop;

// The desktop's native file and folder dialogs and its clipboard for the picking flow. Called on the
// core loop; each hops to the GUI thread, asks the system without blocking, and answers on the core
// loop. Lives as long as the GUI.
class DesktopPickers final : public FileDialogService, public ClipboardReader {
 public:
  explicit DesktopPickers(CoreLoop& loop) : _loop(loop) {}

  void openFiles(Filter filter, std::function<void(FileDialogAnswer)> done) override;
  void pickDirectory(std::function<void(FileDialogAnswer)> done) override;
  void read(std::function<void(ClipboardContent)> done) override;

  // What the clipboard holds, read on the GUI thread.
  static ClipboardContent readClipboard();

 private:
  void openDialog(bool folder, Filter filter, std::function<void(FileDialogAnswer)> done);

  CoreLoop& _loop;
  QString _lastFolder;  // the next dialog opens where the last one ended (GUI thread only)
};

}  // namespace kestrow
