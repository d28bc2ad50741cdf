#pragma once

#include <algorithm>
#include <vector>

#include "core/features/home/home_tab_switch.h"

namespace kestrow::testing {

// Records the home tabs a flow switched to.
class TabRecorder final : public HomeTabSwitch {
 public:
  void showTab(HomeTab tab) override { shown.push_back(tab); }
  int count(HomeTab tab) const { return static_cast<int>(std::count(shown.begin(), shown.end(), tab)); }

  std::vector<HomeTab> shown;
};

}  // namespace kestrow::testing
