#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "core/model/stored_security_context.h"

namespace kestrow {

// Asks an instance already running on this machine to take over this start's arguments: a POST of
// them to the own server's "show" route on 127.0.0.1. True means it took them and this start ends.
struct SingleInstanceProbe {
  int port = 0;
  bool https = false;
  std::string showToken;
  StoredSecurityContext identity;  // our own: over HTTPS the listener must present it
  // Connecting and sending each give up after this; the whole exchange after `deadline`.
  std::chrono::milliseconds timeout{100};
  std::chrono::milliseconds deadline{400};

  boost::asio::awaitable<bool> handOver(std::vector<std::string> arguments) const;
  // Runs handOver on a loop of its own and waits for it (start-up, before the core loop runs).
  bool handOverSync(std::vector<std::string> arguments) const;
};

// Paths among the arguments made absolute against the current directory (the running instance has
// another one); flags are left alone.
std::vector<std::string> absoluteArguments(const std::vector<std::string>& arguments);

}  // namespace kestrow
