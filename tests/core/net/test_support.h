#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>

#include "core/runtime/core_loop.h"
#include "support/run_on.h"
#include "support/temp_dir.h"
#include "support/test_identity.h"

namespace kestrow::testing {

struct CommandResult {
  int exitCode = -1;
  std::string output;
};
// Runs a shell command, capturing standard output.
CommandResult runCommand(const std::string& command);

// Sends raw bytes to 127.0.0.1:port and reads until the server closes (or `timeout`).
std::string rawExchange(int port, const std::string& request,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace kestrow::testing
