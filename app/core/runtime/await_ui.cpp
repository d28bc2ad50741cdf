/*
 * Bridges callback-style UI and timers into Boost.Asio coroutines. awaitDialog suspends the caller
 * until the answer callback of UiPort::showDialog fires, and sleepAsync waits on a steady timer
 * bound to the coroutine's own executor.
 */
#include "core/runtime/await_ui.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrow {

boost::asio::awaitable<nlohmann::json> awaitDialog(UiPort& ui, std::string name, nlohmann::json args) {
  // name and args are captured by reference, which holds because the initiation runs inside
  // async_initiate while the coroutine frame still owns them.
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(nlohmann::json)>(
      [&ui, &name, &args](auto handler) {
        using Handler = decltype(handler);
        // The handler is moved into a shared pointer so the answer callback and the posted task
        // can both hold it until it runs.
        auto shared = std::make_shared<Handler>(std::move(handler));
        ui.showDialog(name, std::move(args), [shared](nlohmann::json answer) {
          // Always resume on a later turn: an answer given inside showDialog must not re-enter.
          auto executor = boost::asio::get_associated_executor(*shared);
          boost::asio::post(executor,
                            [shared, answer = std::move(answer)]() mutable { (*shared)(std::move(answer)); });
        });
      },
      boost::asio::use_awaitable);
}

boost::asio::awaitable<void> sleepAsync(int milliseconds) {
  // The timer uses the awaiting coroutine's executor, so the coroutine resumes there.
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  timer.expires_after(std::chrono::milliseconds(milliseconds));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace kestrow
