#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/model/server_state.h"

namespace kestrow {

class ServerService;

// What the route controllers are given of the server service: reads of its state at the moment of
// the call, and the one way to change it. Each updateState reads and publishes without a pause in
// between, so handlers on the loop never lose each other's changes.
class ServerUtils {
 public:
  explicit ServerUtils(ServerService& service) : _service(service) {}

  // Throws std::logic_error when the server is not running.
  const ServerState& currentState() const;
  const ServerState* currentStateOrNull() const;
  // Calls the updater with the current state (possibly none) and publishes its result.
  void updateState(
      const std::function<std::optional<ServerState>(const std::optional<ServerState>&)>& updater);

 private:
  ServerService& _service;
};

}  // namespace kestrow
