#include "core/net/http/socket_send_file.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <cerrno>
#include <csignal>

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

// A pipe of our own between the file and the socket, as large as the system lets a user make one
// (1 MiB by default). `sendfile` moves a file through a small pipe of the kernel's, 64 KiB per round
// and each round a send of its own on the socket; through this one a round moves up to the pipe's
// size, with that many fewer takings of the socket's lock. Unusable (no descriptors left) it is
// simply not used.
class SplicePipe {
 public:
  SplicePipe() {
    if (::pipe2(_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      _fds[0] = _fds[1] = -1;
      return;
    }
    ::fcntl(_fds[1], F_SETPIPE_SZ, 1 << 20);  // refused beyond the user's share: the pipe stays smaller
    const int capacity = ::fcntl(_fds[1], F_GETPIPE_SZ);
    _capacity = capacity > 0 ? static_cast<std::size_t>(capacity) : 65536;
  }
  ~SplicePipe() {
    if (usable()) {
      ::close(_fds[0]);
      ::close(_fds[1]);
    }
  }
  SplicePipe(const SplicePipe&) = delete;
  SplicePipe& operator=(const SplicePipe&) = delete;

  bool usable() const { return _fds[0] >= 0; }
  int readEnd() const { return _fds[0]; }
  int writeEnd() const { return _fds[1]; }
  std::size_t capacity() const { return _capacity; }

 private:
  int _fds[2];
  std::size_t _capacity = 0;
};

// `splice` and `sendfile` take no MSG_NOSIGNAL: a connection that can no longer send (its peer gone,
// or our side shut when a download is cut) raises SIGPIPE, which by default ends the whole process.
// The error is reported by the call instead once the signal is ignored; a handler someone installed
// is left alone.
void ignoreBrokenPipes() {
  static const bool ignored = [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

}  // namespace

asio::awaitable<boost::system::error_code> sendFileOnSocket(
    tcp::socket& socket, int fd, off_t* offset, std::uint64_t size,
    std::chrono::steady_clock::duration quietLimit, const std::function<void(std::uint64_t)>& onSent) {
  // Pieces of at most 2 MiB where the kernel's own pipe carries the file: a listener hears of progress
  // along a large file, and the socket is not held by one long call while the peer's acknowledgements
  // wait (8 MiB pieces ran at 0.77x to 0.98x of nginx's rate over loopback, 2 MiB ones at 0.91x to
  // 1.01x, medians of eight rounds).
  constexpr std::uint64_t piece = std::uint64_t{2} << 20;
  ignoreBrokenPipes();
  socket.native_non_blocking(true);
  const CorkedSocket corked(socket);
  const SplicePipe pipe;
  std::uint64_t inPipe = 0;  // bytes of the file in the pipe, not yet in the socket
  // Thousands of waits for a large file: the lazy watchdog costs no timer operation per wait.
  IdleWatchdog watchdog(socket, quietLimit);
  std::uint64_t left = size;
  while (left > 0) {
    ssize_t n = 0;
    if (pipe.usable()) {
      if (inPipe == 0) {
        const ssize_t read =
            ::splice(fd, offset, pipe.writeEnd(), nullptr,
                     static_cast<std::size_t>(std::min<std::uint64_t>(left, pipe.capacity())),
                     SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (read == 0) co_return asio::error::eof;
        if (read < 0) {
          if (errno == EINTR) continue;
          co_return boost::system::error_code(errno, boost::system::system_category());
        }
        inPipe = static_cast<std::uint64_t>(read);
      }
      n = ::splice(pipe.readEnd(), nullptr, socket.native_handle(), nullptr, static_cast<std::size_t>(inPipe),
                   SPLICE_F_MOVE | SPLICE_F_NONBLOCK | (left > inPipe ? SPLICE_F_MORE : 0));
      if (n > 0) inPipe -= static_cast<std::uint64_t>(n);
    } else {
      n = ::sendfile(socket.native_handle(), fd, offset, static_cast<std::size_t>(std::min(left, piece)));
    }
    if (n == 0) co_return asio::error::eof;
    if (n > 0) {
      left -= static_cast<std::uint64_t>(n);
      if (onSent) onSent(static_cast<std::uint64_t>(n));
      continue;
    }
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
