#include "bridge/gui_executor.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestrow {

Executor guiExecutor() {
  return [](Task task) {
    auto* app = QCoreApplication::instance();
    if (!app) return;  // the application is gone: nothing left to update
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
  };
}

}  // namespace kestrow
