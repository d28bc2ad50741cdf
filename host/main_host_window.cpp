#include "main_host_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include "pravik_plugin.h"

namespace kestrow {

MainHostWindow::MainHostWindow(channel::BinaryMessenger& messenger, GroupDefaults& defaults, QObject* parent)
    : QObject(parent), _plugins(messenger), _drop(defaults) {
  // The platform parts the interface uses (tray, window, files, clipboard, ...) are Qt's own in this
  // build and need no native side; the private plug-in is the one that does.
  PravikPlugin::registerWith(_plugins.registrarFor(PravikPlugin::registryKey));
  // The interface builds its window itself; the first ordinary window it shows is the main window.
  QCoreApplication::instance()->installEventFilter(this);
}

MainHostWindow::~MainHostWindow() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool MainHostWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && !_window && watched->isWindowType()) {
    auto* window = static_cast<QWindow*>(watched);
    if (window->type() == Qt::Window && !window->transientParent()) {
      _window = window;
      QCoreApplication::instance()->removeEventFilter(this);
    }
  }
  return false;
}

void MainHostWindow::bringToFront() {
  // Never shown by the interface: it started hidden and stays so until it shows the window itself.
  if (!_window) return;
  if (_window->windowStates() & Qt::WindowMinimized) {
    _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized);
  }
  _window->show();
  _window->raise();
  _window->requestActivate();
}

void MainHostWindow::quit() {
  QCoreApplication::quit();
}

}  // namespace kestrow
