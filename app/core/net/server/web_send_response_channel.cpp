/*
 * Wraps a one-shot channel. The destructor sends `closed`, so a request still waiting is released;
 * if an outcome was sent before, that send just returns false.
 */
#include "core/net/server/web_send_response_channel.h"

namespace kestrow {

WebSendResponseChannel::WebSendResponseChannel() = default;

WebSendResponseChannel::~WebSendResponseChannel() {
  _channel.send(Outcome::closed);
}

bool WebSendResponseChannel::isClosed() const {
  return _channel.isClosed();
}

bool WebSendResponseChannel::send(Outcome outcome) {
  return _channel.send(outcome);
}

boost::asio::awaitable<WebSendResponseChannel::Outcome> WebSendResponseChannel::receive() {
  return _channel.receive();
}

}  // namespace kestrow
