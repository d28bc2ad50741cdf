#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "core/runtime/executor.h"
#include "core/runtime/scheduler.h"

namespace boost::asio {
class io_context;
}

namespace kestrow {

// The one event loop of the core: an io_context on a thread of its own. Handlers, sessions and state
// share it, so core code needs no locks.
class CoreLoop {
 public:
  // After its handlers the loop looks out for the next event this long before it sleeps, while its
  // sleeps are shorter than that (see runPolling).
  static constexpr std::chrono::microseconds defaultLookOut{200};

  explicit CoreLoop(std::chrono::microseconds lookOut = defaultLookOut);
  ~CoreLoop();
  CoreLoop(const CoreLoop&) = delete;
  CoreLoop& operator=(const CoreLoop&) = delete;

  void start();
  // Stops the loop and joins the thread. Safe to call twice; never call it from the loop itself.
  void stop();
  bool running() const;
  bool isLoopThread() const { return std::this_thread::get_id() == _threadId; }

  boost::asio::io_context& context();
  void post(Task task);
  Executor executor();
  // Runs tasks after a delay on this loop.
  Scheduler scheduler();

  // Runs `fn` on the loop and waits for its result. For start-up, shutdown and tests only: never from
  // the GUI thread during normal running, and never from the loop itself.
  template <class Fn>
  auto callSync(Fn fn) -> std::invoke_result_t<Fn> {
    using R = std::invoke_result_t<Fn>;
    // Waiting on a loop that does not run would never return.
    if (!running()) throw std::logic_error("CoreLoop::callSync on a loop that is not running");
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post([promise, fn = std::move(fn)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          fn();
          promise->set_value();
        } else {
          promise->set_value(fn());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future.get();
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  std::chrono::microseconds _lookOut;
  std::thread::id _threadId;
};

}  // namespace kestrow
