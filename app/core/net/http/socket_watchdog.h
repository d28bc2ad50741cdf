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

}  // namespace kestrow
