#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <stdexcept>
#include <utility>

#include "core/runtime/core_loop.h"

namespace kestrow::testing {

// Runs a coroutine on the loop and waits for its result (or its exception) on the calling thread.
template <class T>
T runOn(CoreLoop& loop, boost::asio::awaitable<T> task) {
  std::promise<T> promise;
  auto future = promise.get_future();
  boost::asio::co_spawn(loop.context(), std::move(task), [&promise](std::exception_ptr error, T value) {
    if (error) {
      promise.set_exception(error);
    } else {
      promise.set_value(std::move(value));
    }
  });
  return future.get();
}

inline void runOn(CoreLoop& loop, boost::asio::awaitable<void> task) {
  std::promise<void> promise;
  auto future = promise.get_future();
  boost::asio::co_spawn(loop.context(), std::move(task), [&promise](std::exception_ptr error) {
    if (error) {
      promise.set_exception(error);
    } else {
      promise.set_value();
    }
  });
  future.get();
}

// The same for a coroutine made by `body`, bounded: throws when it has not ended within `limit`.
template <class T>
T runOn(CoreLoop& loop, std::function<boost::asio::awaitable<T>()> body,
        std::chrono::milliseconds limit = std::chrono::milliseconds(20'000)) {
  auto future = boost::asio::co_spawn(loop.context(), std::move(body), boost::asio::use_future);
  if (future.wait_for(limit) != std::future_status::ready) throw std::runtime_error("timed out on the loop");
  return future.get();
}

}  // namespace kestrow::testing
