#include "shell/app.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>

#include "core/runtime/core_loop.h"
#include "core/runtime/log_util.h"
#include "shell/quit_signals.h"

namespace kestrow {
namespace {

const Logger& appLog() { return Logger::named("App"); }

std::vector<std::string> toStd(const QStringList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.toStdString());
  return out;
}

}  // namespace

int App::run(const QStringList& arguments, channel::BinaryMessenger& /*messenger*/) {
  const auto args = toStd(arguments);
  const auto documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  LogUtil::init(std::filesystem::path(documents.toStdString()));
  appLog().info("App initialized");
  LogUtil::initLogger(LogUtil::levelFromArguments(args));

  CoreLoop coreLoop;
  coreLoop.start();

  QuitSignals quitSignals;  // SIGTERM and SIGINT end the run like quitting from the tray

  QQuickStyle::setStyle("Material");
  QQmlApplicationEngine engine;
  const bool hidden = arguments.contains("--hidden");
  engine.rootContext()->setContextProperty("startHidden", hidden);
  engine.load(QUrl(QStringLiteral("qrc:/kestrow/shell/Main.qml")));
  if (engine.rootObjects().isEmpty()) {
    appLog().severe("The main window could not be loaded");
    coreLoop.stop();
    return 1;
  }
  if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()); window && !hidden) {
    window->show();
  }

  const int code = QApplication::exec();
  coreLoop.stop();
  appLog().info("Stopped");
  return code;
}

}  // namespace kestrow
