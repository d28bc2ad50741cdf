#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/model/device.h"

namespace kestrow {

// How a device paired with the code this device shows.
enum class PairingWay { passwordCode, qrCode };

// What the pairing routes ask of the person in front of this device. A device that pairs through
// the shown code is sent nothing until the person has seen which device it is and confirmed it; the
// features show that question, the networking side never names a screen. Called on the core loop.
class PairingConfirmPort {
 public:
  virtual ~PairingConfirmPort() = default;

  // True when the person confirmed pairing with `peer` (and sending it the selection); false when
  // they refused it or dismissed the question.
  virtual boost::asio::awaitable<bool> confirmPairing(Device peer, PairingWay way) = 0;
  // Another device, at `ip`, asked to pair while one waits for the person; it was refused.
  virtual void refusedWhileWaiting(std::string ip) = 0;
};

}  // namespace kestrow
