#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/model/live_handles.h"
#include "core/model/ordered_map.h"
#include "core/model/receive_session_state.h"
#include "core/model/record_mapper.h"
#include "core/model/web_send_state.h"

namespace kestrow {

// The running transfer server with its current incoming session and its web share.
struct ServerState {
  std::shared_ptr<SimpleServer> httpServer;
  std::string alias;
  std::int64_t port = 0;
  bool https = false;
  std::optional<ReceiveSessionState> session;
  std::optional<WebSendState> webSendState;
  OrderedMap<std::int64_t> pinAttempts;  // wrong receive-PIN attempts per sender address
  // While wrong receive PINs lock out devices not known here: how many addresses sent them; else 0.
  std::int64_t pinGuessers = 0;

  bool operator==(const ServerState&) const = default;
};
KESTROW_RECORD(ServerState, (httpServer, alias, port, https, session, webSendState, pinAttempts, pinGuessers))

}  // namespace kestrow
