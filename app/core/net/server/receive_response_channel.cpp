/*
 * Forwards every operation to a one-shot channel of outcomes, so the waiting offer gets either the
 * single selection or Closed.
 */
#include "core/net/server/receive_response_channel.h"

namespace kestrow {

ReceiveResponseChannel::ReceiveResponseChannel() = default;

ReceiveResponseChannel::~ReceiveResponseChannel() {
  // Whoever still waits hears that the session is gone.
  _channel.send(Closed{});
}

bool ReceiveResponseChannel::isClosed() const {
  return _channel.isClosed();
}

// The selection is wrapped as an Outcome; the channel's result tells whether this answer was the
// one taken.
bool ReceiveResponseChannel::send(Selection selection) {
  return _channel.send(Outcome(std::move(selection)));
}

void ReceiveResponseChannel::close() {
  _channel.send(Closed{});
}

boost::asio::awaitable<ReceiveResponseChannel::Outcome> ReceiveResponseChannel::receive() {
  return _channel.receive();
}

}  // namespace kestrow
