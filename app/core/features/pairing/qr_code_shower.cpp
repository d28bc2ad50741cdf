/*
 * Keeps the own QR code and its view state, and ties the showing of that code to the pairing gate.
 * Open makes the code and shows it at the gate; dispose hides it. Refresh makes a new code,
 * restarting the server first when the code was offline, and clears the refreshing flag one spin
 * later. Restart rebuilds the server from the settings.
 */
#include "core/features/pairing/qr_code_shower.h"

#include "core/features/pairing/qr_payload.h"
#include "core/net/http/readable_error.h"
#include "core/runtime/log_util.h"

namespace kestrow {

QrCodeShower::QrCodeShower(QrCodeShowerDeps deps, bool isSend) : _deps(std::move(deps)), _isSend(isSend) {}

QrCodeShower::~QrCodeShower() = default;

std::string QrCodeShower::makeCode() const {
  const auto code = QrPayload::make(_deps.ownDevice(), _deps.wifiIp(), _deps.localIps(), _isSend);
  LogUtil::log("getQrCode: " + escapeLogText(code));
  return code;
}

void QrCodeShower::open() {
  if (_open) return;
  _open = true;
  const auto code = makeCode();
  update([&](QrCodeState& s) {
    s.code = code;
    // The offline flag is read from the code text itself, not asked of the server.
    s.offline = QrPayload::isOffline(code);
  });
  _deps.gate.showCode();
  std::weak_ptr<QrCodeShower> weak = weak_from_this();
  _busSubscription = _deps.bus.listener(_deps.executor, [weak](const AnyEvent& event) {
    auto self = weak.lock();
    if (!self || !self->_open) return;
    if (event.name == events::closeQrDialog) {
      self->update([](QrCodeState& s) { s.paired = true; });
    } else if (event.name == events::pairingRefusedWhileWaiting) {
      const auto* ip = std::any_cast<std::string>(&event.payload);
      self->update([&](QrCodeState& s) { s.secondDevice = ip ? *ip : std::string(); });
    }
  });
}

void QrCodeShower::refresh() {
  // Each refresh gets a number, and only the timer of the latest one clears the flag. Rapid
  // presses therefore keep the button turning until one second after the last press.
  const auto spin = ++_spins;
  update([](QrCodeState& s) { s.refreshing = true; });
  // A successful restart already makes a code, and the line below makes it once more.
  if (state()->offline) restart();
  const auto code = makeCode();
  update([&](QrCodeState& s) { s.code = code; });
  // A new code is a new showing: it may be used once more.
  if (_open) _deps.gate.showCode();
  std::weak_ptr<QrCodeShower> weak = weak_from_this();
  _deps.scheduler(refreshSpin, [weak, spin] {
    auto self = weak.lock();
    if (!self || self->_spins != spin) return;
    self->update([](QrCodeState& s) { s.refreshing = false; });
  });
}

void QrCodeShower::restart() {
  try {
    const SettingsState settings = *_deps.settings.state();
    const auto started = _deps.server.restartServer(settings.alias, settings.https, settings.port);
    // A missing result becomes an exception, so it ends in the same toast as a thrown failure.
    if (!started) throw std::runtime_error("The server could not be started");
    // The values the server really started with are stored back into the settings.
    _deps.settings.setAlias(started->alias);
    _deps.settings.setPort(started->port);
  } catch (const std::exception& e) {
    _deps.ui.showToast(ReadableError::of(e));
    return;
  }
  const auto code = makeCode();
  update([&](QrCodeState& s) {
    s.offline = false;
    s.code = code;
  });
}

void QrCodeShower::dispose() {
  if (!_open) return;
  _open = false;
  _busSubscription.reset();
  _deps.gate.hideCode();
}

}  // namespace kestrow
