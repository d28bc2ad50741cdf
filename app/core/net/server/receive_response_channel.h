#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/model/live_handles.h"
#include "core/model/ordered_map.h"
#include "core/runtime/one_shot_channel.h"

namespace kestrow {

// Carries the user's one answer to an incoming offer from the receive page to the waiting offer.
// Single use: the first answer (or closing) wins, later ones are ignored. Used on the core loop only.
class ReceiveResponseChannel {
 public:
  // The selection (file id -> file name) or none for a decline.
  using Selection = std::optional<OrderedMap<std::string>>;
  // What the waiting offer hears: an answer, or that the session went away without one.
  struct Closed {};
  using Outcome = std::variant<Selection, Closed>;

  ReceiveResponseChannel();
  ~ReceiveResponseChannel();
  ReceiveResponseChannel(const ReceiveResponseChannel&) = delete;
  ReceiveResponseChannel& operator=(const ReceiveResponseChannel&) = delete;

  bool isClosed() const;
  // Delivers the answer and closes the channel; false when it was closed already.
  bool send(Selection selection);
  // Closes without an answer (the session was closed while the offer waited).
  void close();
  // Waits for the answer, or for the close.
  boost::asio::awaitable<Outcome> receive();

 private:
  OneShotChannel<Outcome> _channel;
};

}  // namespace kestrow
