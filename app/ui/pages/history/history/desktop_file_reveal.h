#pragma once

#include <memory>

#include "core/features/history/file_reveal_port.h"
#include "shell/native/desktop_launcher.h"
#include "shell/native/file_opener.h"

namespace kestrow {

// The history's requests to the file manager, carried from the core loop to the GUI thread: the
// file manager's D-Bus interface shows a file selected, or its folder is opened with the default
// application; nothing goes through a shell. Make it on the GUI thread.
class DesktopFileReveal final : public FileRevealPort {
 public:
  DesktopFileReveal();
  ~DesktopFileReveal() override;

  void revealFile(const std::string& path) override;
  void openFolder(const std::string& path) override;

 private:
  // Shared with the tasks on their way to the GUI thread.
  struct Desktop {
    SystemDesktopLauncher launcher;
    FileOpener files{launcher};
  };
  std::shared_ptr<Desktop> _desktop;
};

}  // namespace kestrow
