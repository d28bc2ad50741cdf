#pragma once

#include "core/runtime/ui_port.h"

namespace kestrow::testing {

// Nobody sits in front of this side (benchmarks, the hostile-peer receiver): nothing is shown, and a
// dialog is answered as if dismissed. The flows run this way (quick save, background sends,
// discovery) ask the user nothing.
class SilentUi final : public UiPort {
 public:
  void pushPage(const std::string&, nlohmann::json) override {}
  void replacePage(const std::string&, nlohmann::json) override {}
  void popUntil(const std::string&) override {}
  void closePage(const std::string&) override {}
  void showDialog(const std::string&, nlohmann::json, Answer onAnswer) override { onAnswer(nullptr); }
  void showToast(const std::string&) override {}
  void showWindow() override {}
  void hideWindow() override {}
  void quit(int) override {}
};

}  // namespace kestrow::testing
