/*
 * Helpers for launching work on an Asio executor: a detached coroutine whose escaping error is
 * logged rather than propagated, and a plain post.
 */
#include "core/net/discovery/spawn.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include "core/runtime/logger.h"

namespace kestrow {

void spawnDetached(boost::asio::any_io_executor executor, std::function<boost::asio::awaitable<void>()> body,
                   std::string context) {
  // The wrapper coroutine calls body only once it runs on the executor, so creating the awaitable
  // happens there too.
  boost::asio::co_spawn(
      executor, [body = std::move(body)]() -> boost::asio::awaitable<void> { co_await body(); },
      [context = std::move(context)](std::exception_ptr error) {
        // A normal completion passes a null exception pointer and is not logged.
        if (!error) return;
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          Logger::named("ChildIsolateMain").severe("Error in " + context + ": " + e.what(), e.what());
        } catch (...) {
          Logger::named("ChildIsolateMain").severe("Error in " + context + ": unknown error");
        }
      });
}

void postTo(const boost::asio::any_io_executor& executor, Task task) {
  // asio::post queues the task even when called on the executor's own thread.
  boost::asio::post(executor, std::move(task));
}

}  // namespace kestrow
