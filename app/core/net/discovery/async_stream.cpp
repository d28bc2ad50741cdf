#include "core/net/discovery/async_stream.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrow {

struct AsyncSignal::Impl {
  explicit Impl(boost::asio::any_io_executor executor) : timer(std::move(executor)) {
    timer.expires_at(boost::asio::steady_timer::time_point::max());
  }
  boost::asio::steady_timer timer;
  bool pending = false;
};

AsyncSignal::AsyncSignal(boost::asio::any_io_executor executor)
    : _impl(std::make_unique<Impl>(std::move(executor))) {}
AsyncSignal::~AsyncSignal() = default;

boost::asio::awaitable<void> AsyncSignal::wait() {
  if (!_impl->pending) {
    boost::system::error_code ignored;
    // The timer never expires on its own: notify() cancels it, which ends the wait.
    co_await _impl->timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    _impl->timer.expires_at(boost::asio::steady_timer::time_point::max());
  }
  _impl->pending = false;
}

void AsyncSignal::notify() {
  // Remember the notification when nobody waits yet, so it is not lost.
  if (_impl->timer.cancel() == 0) _impl->pending = true;
}

}  // namespace kestrow
