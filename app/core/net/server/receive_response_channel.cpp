#include "core/net/server/receive_response_channel.h"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace asio = boost::asio;

namespace kestrow {

struct ReceiveResponseChannel::State {
  bool closed = false;
  std::optional<Outcome> outcome;
  std::optional<asio::any_completion_handler<void(Outcome)>> waiter;
  asio::any_io_executor waiterExecutor;

  void deliver(Outcome value) {
    if (closed) return;
    closed = true;
    outcome = std::move(value);
    if (waiter) {
      auto handler = std::move(*waiter);
      waiter.reset();
      // Resumed on a later turn: the answer is given from inside a screen's call or a state change.
      asio::post(waiterExecutor, [handler = std::move(handler), value = *outcome]() mutable {
        std::move(handler)(std::move(value));
      });
    }
  }
};

namespace {

// A named type rather than a lambda: g++ 12 mishandles lambdas created inside coroutines.
struct ParkReceiver {
  ReceiveResponseChannel::State* state;
  asio::any_io_executor executor;
  template <class Handler>
  void operator()(Handler handler) const {
    state->waiterExecutor = executor;
    state->waiter.emplace(std::move(handler));
  }
};

}  // namespace

ReceiveResponseChannel::ReceiveResponseChannel() : _state(std::make_shared<State>()) {}

ReceiveResponseChannel::~ReceiveResponseChannel() {
  // Whoever still waits hears that the session is gone.
  _state->deliver(Closed{});
}

bool ReceiveResponseChannel::isClosed() const {
  return _state->closed;
}

bool ReceiveResponseChannel::send(Selection selection) {
  if (_state->closed) return false;
  _state->deliver(Outcome(std::move(selection)));
  return true;
}

void ReceiveResponseChannel::close() {
  _state->deliver(Closed{});
}

asio::awaitable<ReceiveResponseChannel::Outcome> ReceiveResponseChannel::receive() {
  auto state = _state;
  if (state->outcome) co_return *state->outcome;
  auto executor = co_await asio::this_coro::executor;
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(
      ParkReceiver{state.get(), executor}, asio::use_awaitable);
}

}  // namespace kestrow
