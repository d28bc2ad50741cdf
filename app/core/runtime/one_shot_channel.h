#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <optional>
#include <utility>

namespace kestrow {

// Carries one value from whoever decides (a screen, a state change) to one waiting coroutine. The
// first value wins; later ones are refused. Used on the core loop only.
template <class T>
class OneShotChannel {
 public:
  OneShotChannel() : _state(std::make_shared<State>()) {}

  bool isClosed() const { return _state->value.has_value(); }

  // Delivers the value; false when one was delivered already. The waiter resumes on a later turn:
  // values are given from inside a screen's call or a state change.
  bool send(T value) {
    State& state = *_state;
    if (state.value) return false;
    state.value.emplace(std::move(value));
    if (state.waiter) {
      auto handler = std::move(*state.waiter);
      state.waiter.reset();
      boost::asio::post(state.waiterExecutor, [handler = std::move(handler), value = *state.value]() mutable {
        std::move(handler)(std::move(value));
      });
    }
    return true;
  }

  // Waits for the value (at most one waiter). The wait keeps the channel's state alive.
  boost::asio::awaitable<T> receive() {
    auto state = _state;
    if (state->value) co_return *state->value;
    auto executor = co_await boost::asio::this_coro::executor;
    auto wait = boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(T)>(
        Park{state.get(), executor}, boost::asio::use_awaitable);
    co_return co_await std::move(wait);
  }

 private:
  struct State {
    std::optional<T> value;
    std::optional<boost::asio::any_completion_handler<void(T)>> waiter;
    boost::asio::any_io_executor waiterExecutor;
  };
  // A named type rather than a lambda: g++ 12 mishandles lambdas created inside coroutines.
  struct Park {
    State* state;
    boost::asio::any_io_executor executor;
    template <class Handler>
    void operator()(Handler handler) const {
      state->waiterExecutor = executor;
      state->waiter.emplace(std::move(handler));
    }
  };

  std::shared_ptr<State> _state;
};

}  // namespace kestrow
