#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>

#include "core/runtime/executor.h"

namespace kestrow {

// Starts a coroutine on `executor` without waiting for it. An error that escapes it is logged severe
// on "ChildIsolateMain" as "Error in <context>: <error>" and goes no further.
void spawnDetached(boost::asio::any_io_executor executor, std::function<boost::asio::awaitable<void>()> body,
                   std::string context);

// Runs `task` on `executor` after the current step; never inside this call.
void postTo(const boost::asio::any_io_executor& executor, Task task);

}  // namespace kestrow
