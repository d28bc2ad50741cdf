#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/runtime/route_id.h"

namespace kestrow {

// What the core asks of the user interface: open pages, show dialogs and hear their answers, toasts,
// the window. Implemented over the QML navigator in the app, and by a recording fake in tests.
// Every method is called on the core loop and returns at once; answers come back on the core loop.
// Pages and dialogs are named by their route or class name ("/SendQrCodePage", "AgreementDialog").
class UiPort {
 public:
  using Answer = std::function<void(nlohmann::json answer)>;

  virtual ~UiPort() = default;

  // Pushes a page over the current one.
  virtual void pushPage(const std::string& name, nlohmann::json args = nlohmann::json::object()) = 0;
  // Replaces the top page.
  virtual void replacePage(const std::string& name, nlohmann::json args = nlohmann::json::object()) = 0;
  // Pops pages until `name` is on top (no-op when it is not on the stack).
  virtual void popUntil(const std::string& name) = 0;
  // Removes the page `name` wherever it is in the stack (no-op when it is not there).
  virtual void closePage(const std::string& name) = 0;
  // Shows a modal dialog; `onAnswer` gets its answer, or null when it was dismissed.
  virtual void showDialog(const std::string& name, nlohmann::json args, Answer onAnswer) = 0;
  virtual void showToast(const std::string& text) = 0;
  // Brings the window to the front (also from the tray) or hides it to the tray.
  virtual void showWindow() = 0;
  virtual void hideWindow() = 0;
  // Ends the application with this exit code.
  virtual void quit(int exitCode) = 0;

  // The same by a feature's route id; argument records go through the typed helpers of
  // core/model/typed_route.h.
  void pushPage(const RouteId& route, nlohmann::json args = nlohmann::json::object()) {
    pushPage(route.str(), std::move(args));
  }
  void replacePage(const RouteId& route, nlohmann::json args = nlohmann::json::object()) {
    replacePage(route.str(), std::move(args));
  }
  void popUntil(const RouteId& route) { popUntil(route.str()); }
  void closePage(const RouteId& route) { closePage(route.str()); }
  void showDialog(const RouteId& route, nlohmann::json args, Answer onAnswer) {
    showDialog(route.str(), std::move(args), std::move(onAnswer));
  }
};

}  // namespace kestrow
