#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/model/send_mode.h"

namespace kestrow {

// What the sending side tells the user, and the one thing it asks: the peer's PIN. The transfer
// feature turns these into pages and dialogs; the sending side never names a screen. Called on the
// core loop. A session started in the background opens no page: only the PIN is asked for it too.
class SendFlowPort {
 public:
  virtual ~SendFlowPort() = default;

  // A session was created and its offer is on the way to the peer.
  virtual void sessionOpened(const std::string& sessionId) = 0;
  // The peer wants a PIN; `invalidPinShown` when the last one was refused. None: the user gave up.
  virtual boost::asio::awaitable<std::optional<std::string>> askPin(bool invalidPinShown) = 0;
  // The user gave up at the PIN: the session is cancelled.
  virtual void pinEntryAbandoned(const std::string& sessionId) = 0;
  // The peer accepted some files; their uploads start now.
  virtual void transferStarted(const std::string& sessionId, SendMode mode, bool autoFinish) = 0;
  // The peer accepted none of the files: the session ended with nothing to send.
  virtual void transferEndedWithoutFiles() = 0;
};

}  // namespace kestrow
