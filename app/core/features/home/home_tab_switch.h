#pragma once

#include "core/features/home/home_tab.h"

namespace kestrow {

// Switches the home page to one of its tabs. The flows of other features that end on the home page
// (a transfer that sent nothing, a quick save) choose the tab through this.
class HomeTabSwitch {
 public:
  virtual ~HomeTabSwitch() = default;
  virtual void showTab(HomeTab tab) = 0;
};

}  // namespace kestrow
