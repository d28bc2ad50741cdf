// How the window driver gets into the program: the tests start the shipped program with this library
// preloaded. When the library is loaded it takes its two variables and LD_PRELOAD out of the
// environment (the program's own children, the browser engine's processes among them, never load it
// or see them), and once the application object exists it looks for the program's main window on the
// GUI thread and attaches there.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <cstdlib>

#include "window_driver.h"

namespace kestrow {
namespace {

QString& socketPath() {
  static QString path;
  return path;
}

QString& shotRequest() {
  static QString request;
  return request;
}

__attribute__((constructor)) void takeEnvironment() {
  if (const char* path = std::getenv("KESTROW_WINDOW_DRIVER")) socketPath() = QString::fromLocal8Bit(path);
  if (const char* shot = std::getenv("KESTROW_WINDOW_SHOT")) shotRequest() = QString::fromLocal8Bit(shot);
  ::unsetenv("KESTROW_WINDOW_DRIVER");
  ::unsetenv("KESTROW_WINDOW_SHOT");
  ::unsetenv("LD_PRELOAD");
}

// The program's main window: the first window of Qt Quick that belongs to no other window.
QQuickWindow* mainWindow() {
  for (auto* window : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick && !quick->transientParent()) return quick;
  }
  return nullptr;
}

void attach(QQuickWindow* window) {
  if (!socketPath().isEmpty()) WindowDriver::listen(window, socketPath());
  if (!shotRequest().isEmpty()) {
    const auto parts = shotRequest().split(',');
    const int delay = parts.size() > 1 ? parts[1].toInt() : 2500;
    QTimer::singleShot(delay, window, [window = QPointer<QQuickWindow>(window), file = parts[0]] {
      if (window) window->grabWindow().save(file, "PNG");
      QCoreApplication::exit(0);
    });
  }
}

// Runs when the application object is made: from then on, every few milliseconds of its event loop,
// looks for the main window until there is one.
void startLooking() {
  if (socketPath().isEmpty() && shotRequest().isEmpty()) return;
  auto* app = QCoreApplication::instance();
  QMetaObject::invokeMethod(
      app,
      [app] {
        if (!qobject_cast<QGuiApplication*>(app)) return;
        auto* poll = new QTimer(app);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
          if (auto* window = mainWindow()) {
            poll->stop();
            poll->deleteLater();
            attach(window);
          }
        });
        poll->start(10);
      },
      Qt::QueuedConnection);
}

Q_COREAPP_STARTUP_FUNCTION(startLooking)

}  // namespace
}  // namespace kestrow
