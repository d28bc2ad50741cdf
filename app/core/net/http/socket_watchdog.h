#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>

namespace kestrow {

// A deadline for one socket operation at a time, kept by a timer of its own: when it passes before
// the operation ends, the socket's pending operations are cancelled. A deadline that passes just as
// the operation ends never touches a later one.
class SocketWatchdog {
 public:
  explicit SocketWatchdog(boost::asio::ip::tcp::socket& socket)
      : _socket(socket), _timer(socket.get_executor()) {}

  // Watches the operation about to be awaited.
  void arm(std::chrono::steady_clock::time_point at) {
    _watching = std::make_shared<bool>(true);
    _timedOut = std::make_shared<bool>(false);
    _timer.expires_at(at);
    _timer.async_wait(
        [watching = _watching, timedOut = _timedOut, &socket = _socket](const boost::system::error_code& ec) {
          if (ec || !*watching) return;
          *timedOut = true;
          boost::system::error_code ignored;
          socket.cancel(ignored);
        });
  }

  // Ends the watch of the operation that just ended; true when the deadline cut it.
  bool disarm() {
    *_watching = false;
    _timer.cancel();
    return *_timedOut;
  }

 private:
  boost::asio::ip::tcp::socket& _socket;
  boost::asio::steady_timer _timer;
  std::shared_ptr<bool> _watching = std::make_shared<bool>(false);
  std::shared_ptr<bool> _timedOut = std::make_shared<bool>(false);
};

// A limit on the quiet time between a connection's requests, kept lazily: starting and ending a
// quiet time only stamps it, and the timer, armed at most once per limit, looks at the stamps when it
// fires and sleeps again for the rest when the connection was busy meanwhile. A kept-alive connection
// serving thousands of requests costs no timer operation per request. When a quiet time lasts the
// whole limit, the socket's pending operations are cancelled.
class IdleWatchdog {
 public:
  IdleWatchdog(boost::asio::ip::tcp::socket& socket, std::chrono::steady_clock::duration limit)
      : _state(std::make_shared<State>(socket, limit)) {}
  IdleWatchdog(const IdleWatchdog&) = delete;
  IdleWatchdog& operator=(const IdleWatchdog&) = delete;
  ~IdleWatchdog() {
    _state->socket = nullptr;
    _state->timer.cancel();
  }

  void startQuiet() {
    _state->quiet = true;
    _state->quietSince = std::chrono::steady_clock::now();
    if (!_state->armed) arm(_state, _state->quietSince + _state->limit);
  }
  void endQuiet() { _state->quiet = false; }
  // Whether a quiet time lasted the whole limit and the socket's operations were cancelled for it.
  bool cutOff() const { return _state->cutOff; }

 private:
  struct State {
    State(boost::asio::ip::tcp::socket& socket, std::chrono::steady_clock::duration limit)
        : socket(&socket), timer(socket.get_executor()), limit(limit) {}
    boost::asio::ip::tcp::socket* socket;
    boost::asio::steady_timer timer;
    std::chrono::steady_clock::duration limit;
    std::chrono::steady_clock::time_point quietSince{};
    bool quiet = false;
    bool armed = false;
    bool cutOff = false;
  };

  static void arm(const std::shared_ptr<State>& state, std::chrono::steady_clock::time_point at) {
    state->armed = true;
    state->timer.expires_at(at);
    state->timer.async_wait([state](const boost::system::error_code& ec) {
      state->armed = false;
      if (ec || !state->socket || !state->quiet) return;  // a busy connection re-arms when quiet again
      const auto deadline = state->quietSince + state->limit;
      if (std::chrono::steady_clock::now() < deadline) {
        arm(state, deadline);
        return;
      }
      state->cutOff = true;
      boost::system::error_code ignored;
      state->socket->cancel(ignored);
    });
  }

  std::shared_ptr<State> _state;
};

}  // namespace kestrow
