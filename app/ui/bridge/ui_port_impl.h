#pragma once

#include <QPointer>
#include <QWindow>
#include <optional>

#include "bridge/navigator.h"
#include "bridge/variant_json.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// The core's UiPort over the navigator and the main window: calls arrive on the core loop, run on
// the GUI thread, and dialog answers go back to the core loop.
class UiPortImpl final : public UiPort {
 public:
  UiPortImpl(CoreLoop& loop, Navigator& navigator) : _loop(loop), _navigator(&navigator) {}

  void setWindow(QWindow* window) { _window = window; }

  void pushPage(const std::string& name, nlohmann::json args) override;
  void replacePage(const std::string& name, nlohmann::json args) override;
  void popUntil(const std::string& name) override;
  void closePage(const std::string& name) override;
  void showDialog(const std::string& name, nlohmann::json args, Answer onAnswer) override;
  void showToast(const std::string& text) override;
  void showWindow() override;
  void hideWindow() override;
  void quit(int exitCode) override;

 private:
  CoreLoop& _loop;
  QPointer<Navigator> _navigator;
  QPointer<QWindow> _window;
};

// A view's answer as the core reads it; none, logged as an error, when it has no JSON form.
std::optional<nlohmann::json> answerFromView(const std::string& dialog, const QVariant& answer);
// A route's arguments as the view reads them; none, logged as an error, when they have no Qt form.
std::optional<QVariantMap> argsForView(const std::string& route, const nlohmann::json& args);

}  // namespace kestrow
