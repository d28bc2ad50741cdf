/*
 * Shows a tray icon whose context menu runs the caller's open and quit callbacks. Each `setUp`
 * first discards the previous icon and menu; without a system tray it only logs a warning and
 * leaves both unset.
 */
#include "status_item.h"

#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

#include "core/runtime/logger.h"

namespace kestrow {

StatusItem::StatusItem(QObject* parent) : QObject(parent) {}

StatusItem::~StatusItem() = default;

void StatusItem::setUp(const std::string& openTitle, const std::string& quitTitle, std::function<void()> open,
                       std::function<void()> quit) {
  // The icon goes first because it holds a raw pointer to the menu.
  _icon.reset();
  _menu.reset();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    Logger::named("StatusItem").warning("No status item: the desktop shows no tray");
    return;
  }
  _menu = std::make_unique<QMenu>();
  auto* openAction = _menu->addAction(QString::fromStdString(openTitle));
  openAction->setShortcut(QKeySequence(QStringLiteral("O")));
  // The connection uses `this` as its context, so it ends when the status item is destroyed; the
  // menu owns the action.
  connect(openAction, &QAction::triggered, this, [open = std::move(open)] { open(); });
  auto* quitAction = _menu->addAction(QString::fromStdString(quitTitle));
  quitAction->setShortcut(QKeySequence(QStringLiteral("Q")));
  connect(quitAction, &QAction::triggered, this, [quit = std::move(quit)] { quit(); });
  _icon = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/kestrow/img/home_logo.svg")));
  _icon->setContextMenu(_menu.get());
  _icon->show();
}

}  // namespace kestrow
