#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/runtime/ui_port.h"

namespace kestrow::testing {

// Records what the core asked of the user interface; dialogs are answered from a queue of answers
// (null when the queue is empty, as if dismissed), or held when `holdDialogs` is set.
class FakeUiPort : public UiPort {
 public:
  struct Call {
    std::string kind;
    std::string name;
    nlohmann::json args;
  };

  void pushPage(const std::string& name, nlohmann::json args) override {
    record("push", name, std::move(args));
  }
  void replacePage(const std::string& name, nlohmann::json args) override {
    record("replace", name, std::move(args));
  }
  void popUntil(const std::string& name) override { record("popUntil", name, {}); }
  void closePage(const std::string& name) override { record("close", name, {}); }
  void showDialog(const std::string& name, nlohmann::json args, Answer onAnswer) override {
    record("dialog", name, std::move(args));
    if (holdDialogs) {
      held.push_back(std::move(onAnswer));
      return;
    }
    nlohmann::json answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    onAnswer(answer);
  }
  void showToast(const std::string& text) override { record("toast", text, {}); }
  void showWindow() override { record("showWindow", "", {}); }
  void hideWindow() override { record("hideWindow", "", {}); }
  void quit(int exitCode) override { record("quit", std::to_string(exitCode), {}); }

  std::vector<std::string> names(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.kind == kind) out.push_back(c.name);
    return out;
  }

  std::vector<Call> calls;
  std::deque<nlohmann::json> answers;
  bool holdDialogs = false;
  std::vector<Answer> held;

 private:
  void record(std::string kind, std::string name, nlohmann::json args) {
    calls.push_back({std::move(kind), std::move(name), std::move(args)});
  }
};

}  // namespace kestrow::testing
