#pragma once

#include <vector>

#include "core/model/cross_file.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The send side's way into the web share: the share-link control of the selection opens the page
// with the selection, or says that there is nothing to share.
class WebShareFlow {
 public:
  explicit WebShareFlow(UiPort& ui) : _ui(ui) {}

  // True when the page was opened; an empty selection opens the no-files notice instead.
  bool open(const std::vector<CrossFile>& selection);

 private:
  UiPort& _ui;
};

}  // namespace kestrow
