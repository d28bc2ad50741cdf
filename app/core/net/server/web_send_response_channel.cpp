#include "core/net/server/web_send_response_channel.h"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

namespace asio = boost::asio;

namespace kestrow {

struct WebSendResponseChannel::State {
  std::optional<Outcome> outcome;
  std::optional<asio::any_completion_handler<void(Outcome)>> waiter;
  asio::any_io_executor waiterExecutor;

  bool deliver(Outcome value) {
    if (outcome) return false;
    outcome = value;
    if (waiter) {
      auto handler = std::move(*waiter);
      waiter.reset();
      // Resumed on a later turn: outcomes are given from inside a screen's call or a state change.
      asio::post(waiterExecutor,
                 [handler = std::move(handler), value]() mutable { std::move(handler)(value); });
    }
    return true;
  }
};

namespace {

// A named type rather than a lambda: g++ 12 mishandles lambdas created inside coroutines.
struct ParkWebSendWaiter {
  WebSendResponseChannel::State* state;
  asio::any_io_executor executor;
  template <class Handler>
  void operator()(Handler handler) const {
    state->waiterExecutor = executor;
    state->waiter.emplace(std::move(handler));
  }
};

}  // namespace

WebSendResponseChannel::WebSendResponseChannel() : _state(std::make_shared<State>()) {}

WebSendResponseChannel::~WebSendResponseChannel() {
  _state->deliver(Outcome::closed);
}

bool WebSendResponseChannel::isClosed() const {
  return _state->outcome.has_value();
}

bool WebSendResponseChannel::send(Outcome outcome) {
  return _state->deliver(outcome);
}

asio::awaitable<WebSendResponseChannel::Outcome> WebSendResponseChannel::receive() {
  auto state = _state;
  if (state->outcome) co_return *state->outcome;
  auto executor = co_await asio::this_coro::executor;
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(
      ParkWebSendWaiter{state.get(), executor}, asio::use_awaitable);
}

}  // namespace kestrow
