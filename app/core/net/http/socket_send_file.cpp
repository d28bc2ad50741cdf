#include "core/net/http/socket_send_file.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <cerrno>

#include "core/net/http/socket_watchdog.h"

namespace kestrow {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Holds the socket's partial segments back while a file is sent, and lets the last one go at the end.
// Without it a piece that the socket took only in part leaves a short segment behind, sent on its own
// by whichever processor takes the peer's next acknowledgement, often the receiver's own.
class CorkedSocket {
 public:
  explicit CorkedSocket(tcp::socket& socket) : _socket(socket) { set(1); }
  ~CorkedSocket() { set(0); }
  CorkedSocket(const CorkedSocket&) = delete;
  CorkedSocket& operator=(const CorkedSocket&) = delete;

 private:
  // A socket closed meanwhile (a peer cut off) has nothing left to let go.
  void set(int on) const {
    if (_socket.is_open()) ::setsockopt(_socket.native_handle(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
  }
  tcp::socket& _socket;
};

}  // namespace

asio::awaitable<boost::system::error_code> sendFileOnSocket(
    tcp::socket& socket, int fd, off_t* offset, std::uint64_t size,
    std::chrono::steady_clock::duration quietLimit, const std::function<void(std::uint64_t)>& onSent) {
  // Pieces of at most 2 MiB: a listener hears of progress along a large file, and the socket is not
  // held by one long call while the peer's acknowledgements wait (8 MiB pieces ran at 0.77x to 0.98x
  // of nginx's rate over loopback, 2 MiB ones at 0.91x to 1.01x, medians of eight rounds).
  constexpr std::uint64_t piece = std::uint64_t{2} << 20;
  socket.native_non_blocking(true);
  const CorkedSocket corked(socket);
  // Thousands of waits for a large file: the lazy watchdog costs no timer operation per wait.
  IdleWatchdog watchdog(socket, quietLimit);
  std::uint64_t left = size;
  while (left > 0) {
    const ssize_t n =
        ::sendfile(socket.native_handle(), fd, offset, static_cast<std::size_t>(std::min(left, piece)));
    if (n > 0) {
      left -= static_cast<std::uint64_t>(n);
      if (onSent) onSent(static_cast<std::uint64_t>(n));
      continue;
    }
    if (n == 0) co_return asio::error::eof;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      co_return boost::system::error_code(errno, boost::system::system_category());
    // The socket's own operations have no deadline here: the watchdog cancels a wait for a peer that
    // stopped reading.
    watchdog.startQuiet();
    auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, asio::as_tuple(asio::use_awaitable));
    watchdog.endQuiet();
    if (watchdog.cutOff()) co_return boost::beast::error::timeout;
    if (ec) co_return ec;
  }
  co_return boost::system::error_code{};
}

}  // namespace kestrow
