#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <functional>
#include <string>

#include "core/net/server/pairing_confirm_port.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// Asks the person whether the device that paired through the shown code is the one they meant, with
// its alias, model and address; only Confirm pairs (and sends). A second device that asks meanwhile
// is refused by the routes and reported to the code's screens through the bus. Core loop only.
class PairingConfirmation final : public PairingConfirmPort {
 public:
  PairingConfirmation(UiPort& ui, std::function<std::size_t()> selectionSize,
                      std::function<void(AnyEvent)> fireEvent)
      : _ui(ui), _selectionSize(std::move(selectionSize)), _fireEvent(std::move(fireEvent)) {}

  boost::asio::awaitable<bool> confirmPairing(Device peer, PairingWay way) override;
  void refusedWhileWaiting(std::string ip) override;

 private:
  UiPort& _ui;
  std::function<std::size_t()> _selectionSize;
  std::function<void(AnyEvent)> _fireEvent;
};

}  // namespace kestrow
