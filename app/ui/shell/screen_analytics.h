#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace kestrow {

// The usage events of the screens' own controls, as the singleton `Analytics` of the module "Kestrow":
// `Analytics.click("分享应用", "接收文件页")` in a handler, before the control acts. Each event goes to
// the sink, which hands it to the program's one recorder (on the core loop); until a sink is set, and
// in views opened without a program, events are dropped. GUI thread only.
class ScreenAnalytics : public QObject {
  Q_OBJECT

 public:
  using Sink = std::function<void(std::string pageName, std::string clickName)>;

  using QObject::QObject;

  void setSink(Sink sink) { _sink = std::move(sink); }

  // One click named `clickName` on the page `pageName`.
  Q_INVOKABLE void click(const QString& clickName, const QString& pageName) const {
    if (_sink) _sink(pageName.toStdString(), clickName.toStdString());
  }

 private:
  Sink _sink;
};

}  // namespace kestrow
