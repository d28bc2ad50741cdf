/*
 * Lets a test thread run a coroutine on the core loop and block for its outcome. Each overload
 * spawns the task on the loop's context and waits on a future that the completion handler fills,
 * either with the value or by rethrowing the task's exception. The wait ends only if something
 * runs that context on another thread.
 */
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <exception>
#include <future>
#include <utility>

#include "core/runtime/core_loop.h"

namespace kestrow::test {

// Runs a coroutine on the loop and waits for its result on the calling thread.
template <class T>
T runOn(CoreLoop& loop, boost::asio::awaitable<T> task) {
  std::promise<T> promise;
  auto future = promise.get_future();
  // Capturing the promise by reference holds because future.get() below cannot return before this
  // handler has run.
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

}  // namespace kestrow::test
