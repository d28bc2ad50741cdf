#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/runtime/logger.h"

namespace kestrow {

// Starts one step of a log-in flow without waiting for it. A step that fails is logged as a warning
// on `log` with `what` and goes no further: the flow's page shows its own outcome.
void spawnLoginStep(const boost::asio::any_io_executor& io, boost::asio::awaitable<void> step,
                    const Logger& log, std::string what);

}  // namespace kestrow
