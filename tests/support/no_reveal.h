#pragma once

#include <string>
#include <vector>

#include "core/features/history/file_reveal_port.h"

namespace kestrow::testing {

// The desktop's file manager stood in for: nothing opens, the paths asked for are kept so that a test
// can see which file a tap would have shown.
class NoReveal final : public FileRevealPort {
 public:
  void revealFile(const std::string& path) override { revealed.push_back(path); }
  void openFolder(const std::string& path) override { opened.push_back(path); }

  std::vector<std::string> revealed;
  std::vector<std::string> opened;
};

}  // namespace kestrow::testing
