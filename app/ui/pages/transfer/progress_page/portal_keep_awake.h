#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

#include "core/features/transfer/keep_awake.h"

namespace kestrow {

// Keeps the screen awake through the desktop portal's Inhibit on the session bus, or the older
// screensaver interface where no portal answers. Every call is asynchronous: the GUI thread never
// waits for the bus, and a missing bus or service is only logged once.
class PortalKeepAwake final : public QObject, public KeepAwake {
  Q_OBJECT
 public:
  explicit PortalKeepAwake(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~PortalKeepAwake() override;

  void enable() override;
  void disable() override;

 private:
  void inhibitWithScreenSaver();
  void release();

  QDBusConnection _bus;
  bool _wanted = false;
  bool _pending = false;
  std::optional<QString> _portalHandle;
  std::optional<uint> _screenSaverCookie;
};

}  // namespace kestrow
