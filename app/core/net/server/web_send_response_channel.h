#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/model/live_handles.h"
#include "core/runtime/one_shot_channel.h"

namespace kestrow {

// Carries the user's yes or no from the web-share screen to a browser's waiting download request.
// Single use: the first outcome wins, later ones are ignored. Used on the core loop only.
class WebSendResponseChannel {
 public:
  enum class Outcome {
    accepted,
    declined,
    // A newer request of the same address took the session's place.
    replaced,
    // The web share or the server went away without an answer.
    closed,
    // The browser closed its connection while it waited.
    gone,
  };

  WebSendResponseChannel();
  // Whoever still waits hears `closed`.
  ~WebSendResponseChannel();
  WebSendResponseChannel(const WebSendResponseChannel&) = delete;
  WebSendResponseChannel& operator=(const WebSendResponseChannel&) = delete;

  bool isClosed() const;
  // Delivers the outcome and closes the channel; false when it was closed already.
  bool send(Outcome outcome);
  // Waits for the outcome (at most one waiter).
  boost::asio::awaitable<Outcome> receive();

 private:
  OneShotChannel<Outcome> _channel;
};

}  // namespace kestrow
