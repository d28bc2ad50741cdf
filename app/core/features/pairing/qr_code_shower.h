#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/device.h"
#include "core/net/server/pairing_gate.h"
#include "core/net/server/server_service.h"
#include "core/persistence/settings_service.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/notifier.h"
#include "core/runtime/scheduler.h"
#include "core/runtime/subscription.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// What a page or dialog that shows the own QR code shows.
struct QrCodeState {
  std::string code;
  // The code was made while the server was stopped: it is covered, and Restart is offered.
  bool offline = false;
  // The refresh button turns.
  bool refreshing = false;
  // A peer paired through this code: the view closes.
  bool paired = false;
  // The address of a second device that asked while the first waited for the person's confirmation,
  // and was refused; empty while none did.
  std::string secondDevice;

  bool operator==(const QrCodeState&) const = default;
};

struct QrCodeShowerDeps {
  ServerService& server;
  SettingsService& settings;
  PairingGate& gate;
  UiPort& ui;
  EventBusUtil& bus;
  Executor executor;
  Scheduler scheduler;
  std::function<Device()> ownDevice;
  std::function<std::string()> wifiIp;
  std::function<std::vector<std::string>()> localIps;
};

// The own QR code on the send page ("isSend" true) or in the message tab's dialog (false). The code
// is made once when the view opens and again only on refresh or restart. While the view is open this
// device takes one pairing through it (PairingGate); a pairing closes the view. Core loop only.
class QrCodeShower : public Notifier<QrCodeState>, public std::enable_shared_from_this<QrCodeShower> {
 public:
  static constexpr std::chrono::milliseconds refreshSpin{1000};

  QrCodeShower(QrCodeShowerDeps deps, bool isSend);
  ~QrCodeShower() override;

  // The view is shown: makes the code, and opens the pairing window.
  void open();
  // The refresh button: a new code at once (restarting the server first when offline), the button
  // turning for a second.
  void refresh();
  // Restarts the server from the settings and stores the alias and port it really uses; on success
  // the cover goes and a new code is made. A failure is shown as a toast.
  void restart();
  // The view is gone: the pairing window closes.
  void dispose();

  std::string makeCode() const;

 private:
  QrCodeShowerDeps _deps;
  bool _isSend;
  bool _open = false;
  std::uint64_t _spins = 0;
  Subscription _busSubscription;
};

}  // namespace kestrow
