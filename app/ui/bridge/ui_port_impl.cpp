#include "bridge/ui_port_impl.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "bridge/gui_executor.h"
#include "core/runtime/core_loop_thread.h"

namespace kestrow {

QVariantMap toVariantMap(const nlohmann::json& json) {
  if (!json.is_object()) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).object().toVariantMap();
}

nlohmann::json fromVariant(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return nullptr;
  auto json = QJsonValue::fromVariant(value);
  QJsonObject wrapper{{"v", json}};
  auto parsed = nlohmann::json::parse(QJsonDocument(wrapper).toJson(QJsonDocument::Compact).toStdString(),
                                      nullptr, false);
  return parsed.is_discarded() ? nlohmann::json() : parsed["v"];
}

void UiPortImpl::pushPage(const std::string& name, nlohmann::json args) {
  assertOnCoreLoop("UiPort::pushPage");
  guiExecutor()([nav = _navigator, name, args = std::move(args)] {
    if (nav) nav->push(QString::fromStdString(name), toVariantMap(args));
  });
}

void UiPortImpl::replacePage(const std::string& name, nlohmann::json args) {
  assertOnCoreLoop("UiPort::replacePage");
  guiExecutor()([nav = _navigator, name, args = std::move(args)] {
    if (nav) nav->replace(QString::fromStdString(name), toVariantMap(args));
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
  auto* loop = &_loop;
  guiExecutor()(
      [nav = _navigator, loop, name, args = std::move(args), onAnswer = std::move(onAnswer)]() mutable {
        auto answerOnLoop = [loop, onAnswer = std::move(onAnswer)](const QVariant& answer) {
          loop->post([onAnswer, json = fromVariant(answer)] { onAnswer(json); });
        };
        if (!nav) {
          answerOnLoop(QVariant());
          return;
        }
        nav->showDialog(QString::fromStdString(name), toVariantMap(args), std::move(answerOnLoop));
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
