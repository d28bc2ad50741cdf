#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "core/model/stored_security_context.h"

namespace kestrow {

// Asks an instance already running on this machine to take over this start's arguments: POSTs of
// them to the own server's "show" route on 127.0.0.1, as many as the route's body limit needs.
struct SingleInstanceProbe {
  enum class Result {
    noInstance,  // nothing of ours answers: this start runs itself
    handedOver,  // it took every argument: this start ends
    failed,      // it runs but did not take them all (logged): this start ends with an error
  };

  int port = 0;
  bool https = false;
  std::string showToken;
  StoredSecurityContext identity;  // our own: over HTTPS the listener must present it
  // Connecting and sending each give up after this; the whole exchange after `deadline`.
  std::chrono::milliseconds timeout{100};
  std::chrono::milliseconds deadline{400};

  boost::asio::awaitable<Result> handOver(std::vector<std::string> arguments) const;
  // Runs handOver on a loop of its own and waits for it (start-up, before the core loop runs).
  Result handOverSync(std::vector<std::string> arguments) const;
};

// The arguments in order, cut into lists whose {"args": [...]} body stays within `maxBodyBytes`; an
// argument too long for any body gets a list of its own (and is refused by the instance). Always at
// least one list, so that an empty hand-over still brings the window back.
std::vector<std::vector<std::string>> handOverBatches(const std::vector<std::string>& arguments,
                                                      std::size_t maxBodyBytes);

// Paths among the arguments made absolute against the current directory (the running instance has
// another one); flags are left alone.
std::vector<std::string> absoluteArguments(const std::vector<std::string>& arguments);

}  // namespace kestrow
