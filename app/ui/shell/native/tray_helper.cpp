/*
 * Builds the tray icon and its menu once. Menu choices become menuItemClicked with the entry's
 * key, and icon activations become iconClicked. Any failure while building tears down what was
 * made, so the object returns to its empty state.
 */
#include "shell/native/tray_helper.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "core/runtime/logger.h"
#include "core/shell/platform_checks.h"

namespace kestrow {
namespace {

const Logger& trayHelperLog() {
  return Logger::named("TrayHelper");
}

}  // namespace

TrayHelper::TrayHelper(QObject* parent) : QObject(parent) {}

TrayHelper::~TrayHelper() {
  destroyTray();
}

bool TrayHelper::initTray(const QIcon& icon, const Labels& labels) {
  // On a platform without a tray this answers false. A second call after success builds nothing
  // and answers true.
  if (!checkPlatformHasTray() || _icon) return _icon != nullptr;
  try {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) throw std::runtime_error("the desktop shows no tray");
    if (icon.isNull()) throw std::runtime_error("the tray icon could not be loaded");
    _menu = std::make_unique<QMenu>();
    for (const auto entry : allTrayEntries) {
      const QString key = QString::fromLatin1(trayEntryName(entry));
      // Each entry gets the open label when it is the open entry and the close label otherwise,
      // and it carries its key as the action data.
      auto* action = _menu->addAction(entry == TrayEntry::open ? labels.open : labels.close);
      action->setData(key);
      connect(action, &QAction::triggered, this, [this, key] { emit menuItemClicked(key); });
    }
    _icon = new QSystemTrayIcon(icon, this);
    _icon->setContextMenu(_menu.get());
    _icon->setToolTip(labels.tooltip);
    connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger) emit iconClicked(true);
      if (reason == QSystemTrayIcon::Context) emit iconClicked(false);
    });
    _icon->show();
    return true;
  } catch (const std::exception& e) {
    trayHelperLog().warning("Failed to init tray", e.what());
    destroyTray();
    return false;
  }
}

void TrayHelper::destroyTray() {
  if (_icon) {
    _icon->hide();
    delete _icon;
    _icon = nullptr;
  }
  // The menu is released after the icon, which held it as its context menu.
  _menu.reset();
}

bool TrayHelper::available() const {
  return _icon && _icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayHelper::popUpMenu() {
  if (_menu) _menu->popup(QCursor::pos());
}

}  // namespace kestrow
