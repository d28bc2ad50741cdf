#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

#include "core/shell/tray_entry.h"

class QMenu;
class QSystemTrayIcon;

namespace kestrow {

// The tray icon and its menu. Built once at start-up by `initTray`, removed by `destroyTray` just
// before the process ends. Failures are logged ("Failed to init tray", logger "TrayHelper") and the
// application goes on without a tray.
class TrayHelper : public QObject {
  Q_OBJECT

 public:
  struct Labels {
    QString open;
    QString close;
    QString tooltip;
  };

  explicit TrayHelper(QObject* parent = nullptr);
  ~TrayHelper() override;

  // Answers whether the icon is shown. The labels are read once; a later change of language does
  // not change them.
  bool initTray(const QIcon& icon, const Labels& labels);
  void destroyTray();
  // Whether the desktop shows the icon now: GNOME without an extension shows none.
  bool available() const;
  void popUpMenu();

 signals:
  // The key of the chosen menu item ("open", "close").
  void menuItemClicked(const QString& key);
  void iconClicked(bool leftButton);

 private:
  std::unique_ptr<QMenu> _menu;
  QSystemTrayIcon* _icon = nullptr;
};

}  // namespace kestrow
