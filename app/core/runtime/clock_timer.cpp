/*
 * Suspends the calling coroutine for a delay on a Clock. If wakeAt accepts the deadline, the timer
 * waits at maximum expiry and each wake cancels it; otherwise a steady timer waits the delay.
 */
#include "core/runtime/clock_timer.h"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>

namespace kestrow {

namespace asio = boost::asio;

asio::awaitable<void> sleepFor(const Clock& clock, std::chrono::milliseconds delay) {
  auto executor = co_await asio::this_coro::executor;
  if (delay <= std::chrono::milliseconds::zero()) {
    co_await asio::post(executor, asio::use_awaitable);
    co_return;
  }
  const auto deadline = clock.steadyNow() + delay;
  // Never expires on its own when the clock is moved by hand: waking cancels it, on its executor.
  auto timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
  // Holds the timer weakly, so a wake after the coroutine ends cancels nothing.
  const bool byHand = clock.wakeAt(deadline, [weak = std::weak_ptr(timer), executor] {
    if (weak.expired()) return;
    asio::post(executor, [weak] {
      if (auto alive = weak.lock()) alive->cancel();
    });
  });
  if (!byHand) {
    timer->expires_after(delay);
    co_await timer->async_wait(asio::use_awaitable);
    co_return;
  }
  // A wake may come early, so steady time is checked again and the timer rearmed; the cancellation
  // error is expected and dropped.
  while (clock.steadyNow() < deadline) {
    boost::system::error_code woken;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, woken));
    timer->expires_at(asio::steady_timer::time_point::max());
  }
}

}  // namespace kestrow
