/*
 * Carries the core's UI requests to the GUI thread. Each UiPortImpl method first checks that it
 * runs on the core loop, then hands a lambda to guiExecutor. That lambda works on the navigator or
 * window through QPointer copies, so a destroyed navigator or window turns the call into nothing.
 * Route arguments cross as JSON and become a QVariantMap on the GUI thread through argsForView; a
 * map with no Qt form is logged and the call is dropped. Dialog answers travel the other way
 * through answerFromView and are posted onto the core loop before the core's callback runs.
 */
#include "bridge/ui_port_impl.h"

#include <QCoreApplication>

#include "bridge/gui_executor.h"
#include "bridge/variant_json.h"
#include "core/runtime/core_loop_thread.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {
const Logger& bridgeLog() {
  return Logger::named("Bridge");
}
}  // namespace

// Catches only UnconvertibleValue, which fromVariant throws for values with no JSON form; other
// exceptions pass through.
std::optional<nlohmann::json> answerFromView(const std::string& dialog, const QVariant& answer) {
  try {
    return fromVariant(answer);
  } catch (const UnconvertibleValue& error) {
    bridgeLog().severe("The answer of " + dialog + " cannot reach the core", error.what());
    return std::nullopt;
  }
}

std::optional<QVariantMap> argsForView(const std::string& route, const nlohmann::json& args) {
  try {
    return toVariantMap(args);
  } catch (const UnconvertibleValue& error) {
    bridgeLog().severe("The arguments of " + route + " cannot reach the view", error.what());
    return std::nullopt;
  }
}

void UiPortImpl::pushPage(const std::string& name, nlohmann::json args) {
  assertOnCoreLoop("UiPort::pushPage");
  // The navigator is captured as a QPointer copy, so whether it still exists is checked on the GUI
  // thread when the lambda runs, not when the core made the call.
  guiExecutor()([nav = _navigator, name, args = std::move(args)] {
    auto properties = argsForView(name, args);
    if (nav && properties) nav->push(QString::fromStdString(name), *properties);
  });
}

void UiPortImpl::replacePage(const std::string& name, nlohmann::json args) {
  assertOnCoreLoop("UiPort::replacePage");
  guiExecutor()([nav = _navigator, name, args = std::move(args)] {
    auto properties = argsForView(name, args);
    if (nav && properties) nav->replace(QString::fromStdString(name), *properties);
  });
}

void UiPortImpl::popUntil(const std::string& name) {
  assertOnCoreLoop("UiPort::popUntil");
  guiExecutor()([nav = _navigator, name] {
    if (nav) nav->popUntil(QString::fromStdString(name));
  });
}

void UiPortImpl::closePage(const std::string& name) {
  assertOnCoreLoop("UiPort::closePage");
  guiExecutor()([nav = _navigator, name] {
    if (nav) nav->closePage(QString::fromStdString(name));
  });
}

void UiPortImpl::showDialog(const std::string& name, nlohmann::json args, Answer onAnswer) {
  assertOnCoreLoop("UiPort::showDialog");
  // The core loop is captured by address so the answer can be posted back onto it from the GUI
  // thread.
  auto* loop = &_loop;
  guiExecutor()(
      [nav = _navigator, loop, name, args = std::move(args), onAnswer = std::move(onAnswer)]() mutable {
        auto answerOnLoop = [loop, name, onAnswer = std::move(onAnswer)](const QVariant& answer) {
          // An answer the core cannot read is a wiring mistake, logged as one; it is never passed on
          // as null, which would mean "dismissed" (for an offer: declined).
          auto json = answerFromView(name, answer);
          if (json) loop->post([onAnswer, json = std::move(*json)] { onAnswer(json); });
        };
        // With no navigator no dialog can open, so the answer is an invalid QVariant; fromVariant
        // turns it into null, and the core reads the dialog as dismissed.
        if (!nav) {
          answerOnLoop(QVariant());
          return;
        }
        auto properties = argsForView(name, args);
        // Arguments without a Qt form have already been logged; the dialog is not shown and
        // onAnswer is never called.
        if (!properties) return;
        nav->showDialog(QString::fromStdString(name), *properties, std::move(answerOnLoop));
      });
}

void UiPortImpl::showToast(const std::string& text) {
  assertOnCoreLoop("UiPort::showToast");
  guiExecutor()([nav = _navigator, text] {
    if (nav) nav->toast(QString::fromStdString(text));
  });
}

void UiPortImpl::showWindow() {
  assertOnCoreLoop("UiPort::showWindow");
  // raise and requestActivate follow show so that a window already shown but covered by others
  // also comes to the front.
  guiExecutor()([window = _window] {
    if (!window) return;
    window->show();
    window->raise();
    window->requestActivate();
  });
}

void UiPortImpl::hideWindow() {
  assertOnCoreLoop("UiPort::hideWindow");
  guiExecutor()([window = _window] {
    if (window) window->hide();
  });
}

void UiPortImpl::quit(int exitCode) {
  assertOnCoreLoop("UiPort::quit");
  guiExecutor()([exitCode] { QCoreApplication::exit(exitCode); });
}

}  // namespace kestrow
