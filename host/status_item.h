#pragma once

#include <QObject>
#include <memory>

#include "host_delegate.h"

class QMenu;
class QSystemTrayIcon;

namespace kestrow {

// The host's status item on Linux: a tray icon with the menu "open" and "quit". Unlike a menu-bar
// item it cannot take drops: the desktop trays of Linux offer none. Each set-up replaces the
// previous icon.
class StatusItem final : public QObject, public StatusItemPort {
  Q_OBJECT

 public:
  explicit StatusItem(QObject* parent = nullptr);
  ~StatusItem() override;

  void setUp(const std::string& openTitle, const std::string& quitTitle, std::function<void()> open,
             std::function<void()> quit) override;

 private:
  std::unique_ptr<QMenu> _menu;
  std::unique_ptr<QSystemTrayIcon> _icon;
};

}  // namespace kestrow
