#pragma once

#include <string>

namespace kestrow {

// What the history asks of the desktop's file manager. Called on the core loop, returns at once and
// reports nothing back: a path that is gone simply shows nothing.
class FileRevealPort {
 public:
  virtual ~FileRevealPort() = default;
  // Shows the file selected in its folder (an empty path does nothing).
  virtual void revealFile(const std::string& path) = 0;
  virtual void openFolder(const std::string& path) = 0;
};

}  // namespace kestrow
