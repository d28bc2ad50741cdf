/*
 * Runs OpenSSL over a non-blocking asio socket through a custom BIO that calls recv and send
 * directly, so OpenSSL never blocks and never copies through asio. The handshake, read and write
 * calls never wait: they return a Want of read or write, and the caller awaits the socket and
 * calls again. Deadlines live in a Watch shared with the timer callbacks. The timer, armed lazily,
 * closes the socket only while a wait is bracketed by beginWait and endWait, and endWait turns the
 * resulting abort into a timeout.
 */
#include "core/net/http/tls_stream.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <cerrno>
#include <stdexcept>

namespace kestrow {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Reads as much as OpenSSL's buffer takes in one call: several records per system call.
constexpr int readBufferBytes = 64 * 1024;

// The BIO's data is the socket of the Impl that made it, set in the Impl constructor, so this
// reference is valid only while that Impl lives.
tcp::socket& socketOf(BIO* bio) {
  return *static_cast<tcp::socket*>(BIO_get_data(bio));
}

// On EAGAIN or EINTR the -1 carries the retry flag, so SSL_get_error reports WANT_READ. A 0 from
// recv has no flag and OpenSSL takes it as end of stream.
int bioRead(BIO* bio, char* out, int size) {
  BIO_clear_retry_flags(bio);
  const int fd = socketOf(bio).native_handle();
  // A socket closed by the deadline timer has no descriptor. EBADF becomes the errno that outcome
  // reports.
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  const ssize_t n = ::recv(fd, out, static_cast<std::size_t>(size), 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

int bioWrite(BIO* bio, const char* in, int size) {
  BIO_clear_retry_flags(bio);
  const int fd = socketOf(bio).native_handle();
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  // No SIGPIPE when the peer has gone: the error is reported instead.
  const ssize_t n = ::send(fd, in, static_cast<std::size_t>(size), MSG_NOSIGNAL);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

// Only flush reports success; send has already handed every byte to the kernel, so there is
// nothing to flush.
long bioControl(BIO*, int command, long, void*) {
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// Built once per process and shared by every stream; failing to build it throws from the first
// stream's construction.
BIO_METHOD* socketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kestrow socket");
    if (!m) throw std::runtime_error("TLS: no BIO method");
    BIO_meth_set_read(m, bioRead);
    BIO_meth_set_write(m, bioWrite);
    BIO_meth_set_ctrl(m, bioControl);
    BIO_meth_set_create(m, bioCreate);
    return m;
  }();
  return method;
}

}  // namespace

// Shared with pending timer callbacks so they can outlive the stream. `waits` counts socket waits
// in progress, and `armedAt` is set only while the timer is pending.
struct TlsStream::Watch {
  tcp::socket* socket;  // none once the stream is gone
  std::optional<Clock::time_point> deadline;
  std::optional<Clock::time_point> armedAt;
  int waits = 0;
  bool timedOut = false;
};

// The BIO points at this member socket, so an Impl must stay where it was built, which is why
// TlsStream holds it by unique_ptr.
TlsStream::Impl::Impl(tcp::socket s, asio::ssl::context& context)
    : socket(std::move(s)),
      watch(std::make_shared<Watch>(Watch{.socket = &socket})),
      timer(socket.get_executor()) {
  ssl = SSL_new(context.native_handle());
  if (!ssl) throw std::runtime_error("TLS: no session");
  BIO* bio = BIO_new(socketMethod());
  if (!bio) {
    SSL_free(ssl);
    throw std::runtime_error("TLS: no BIO");
  }
  BIO_set_data(bio, &socket);
  SSL_set_bio(ssl, bio, bio);
  // An idle connection holds no buffers: a device may keep dozens open.
  SSL_set_mode(
      ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  // With a 64 KiB buffer, one recv can bring in several records instead of one call per record
  // header and body.
  SSL_set_read_ahead(ssl, 1);
  SSL_set_default_read_buffer_len(ssl, readBufferBytes);
  boost::system::error_code ignored;
  // Non-blocking, so bioRead and bioWrite return EAGAIN rather than stalling the executor's
  // thread.
  socket.non_blocking(true, ignored);
}

TlsStream::Impl::~Impl() {
  // A timer callback still queued sees no socket and does nothing.
  watch->socket = nullptr;
  SSL_free(ssl);
}

TlsStream::TlsStream(tcp::socket socket, asio::ssl::context& context)
    : _impl(std::make_unique<Impl>(std::move(socket), context)) {}

TlsStream::TlsStream(TlsStream&&) noexcept = default;
TlsStream::~TlsStream() = default;

namespace {

// What a failed OpenSSL call asks for, or the error it ended with.
template <class Want>
Want outcome(SSL* ssl, int result, int savedErrno, boost::system::error_code& ec) {
  // For example, SSL_ERROR_SYSCALL with an empty error queue and errno 0 means the TCP connection
  // ended without a close_notify, reported as stream_truncated.
  switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return Want::read;
    case SSL_ERROR_WANT_WRITE:
      return Want::write;
    case SSL_ERROR_ZERO_RETURN:
      ec = asio::error::eof;  // the peer closed the session properly
      break;
    case SSL_ERROR_SYSCALL: {
      const unsigned long code = ERR_get_error();
      if (code != 0) {
        ec = boost::system::error_code(static_cast<int>(code), asio::error::get_ssl_category());
      } else if (savedErrno != 0) {
        ec = boost::system::error_code(savedErrno, boost::system::system_category());
      } else {
        ec = asio::ssl::error::stream_truncated;
      }
      break;
    }
    case SSL_ERROR_SSL: {
      const unsigned long code = ERR_get_error();
      if (ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        ec = asio::ssl::error::stream_truncated;  // closed without saying so
      } else {
        ec = boost::system::error_code(static_cast<int>(code), asio::error::get_ssl_category());
      }
      break;
    }
    default:
      ec = asio::ssl::error::unexpected_result;
      break;
  }
  ERR_clear_error();
  return Want::done;
}

}  // namespace

TlsStream::Want TlsStream::Impl::handshake(bool server, boost::system::error_code& ec) {
  if (!socket.is_open()) {
    ec = asio::error::bad_descriptor;
    return Want::done;
  }
  // Only the first call sets the role; later calls continue a handshake that returned a Want.
  if (!roleSet) {
    roleSet = true;
    if (server) {
      SSL_set_accept_state(ssl);
    } else {
      SSL_set_connect_state(ssl);
    }
  }
  // Cleared so that outcome sees only this call's errors and errno.
  ERR_clear_error();
  errno = 0;
  const int result = SSL_do_handshake(ssl);
  if (result == 1) return Want::done;
  return outcome<Want>(ssl, result, errno, ec);
}

namespace {

// Calls OpenSSL (`call(offset, &n)`) until `size` bytes have moved or it must wait for the socket.
template <class Want, class Call>
Want repeat(tcp::socket& socket, SSL* ssl, std::size_t size, std::size_t& moved,
            boost::system::error_code& ec, Call call) {
  // On an early return, `moved` holds what already went through. For example, a 100 KiB write that
  // moves 16 KiB and then hits WANT_WRITE returns Want::write with 16384 put, and the caller
  // resumes from there.
  moved = 0;
  while (moved < size) {
    if (!socket.is_open()) {
      ec = asio::error::bad_descriptor;
      return Want::done;
    }
    ERR_clear_error();
    errno = 0;
    std::size_t n = 0;
    const int result = call(moved, &n);
    if (result != 1) return outcome<Want>(ssl, result, errno, ec);
    moved += n;
  }
  return Want::done;
}

}  // namespace

TlsStream::Want TlsStream::Impl::read(void* data, std::size_t size, std::size_t& got,
                                      boost::system::error_code& ec) {
  return repeat<Want>(socket, ssl, size, got, ec, [&](std::size_t offset, std::size_t* n) {
    return SSL_read_ex(ssl, static_cast<char*>(data) + offset, size - offset, n);
  });
}

TlsStream::Want TlsStream::Impl::write(const void* data, std::size_t size, std::size_t& put,
                                       boost::system::error_code& ec) {
  return repeat<Want>(socket, ssl, size, put, ec, [&](std::size_t offset, std::size_t* n) {
    return SSL_write_ex(ssl, static_cast<const char*>(data) + offset, size - offset, n);
  });
}

// For example, with the timer armed for 10 s, a new 15 s deadline leaves it; at 10 s it finds the
// deadline later and re-arms for 15 s. A 5 s deadline re-arms it at once.
void TlsStream::expires_at(Clock::time_point at) {
  auto& watch = *_impl->watch;
  watch.deadline = at;
  // The timer moves only towards an earlier deadline; a later one is taken up when it fires.
  if (!watch.armedAt || *watch.armedAt > at) _impl->armTimer(at);
}

// The timer is left running; when it fires it finds no deadline and stops.
void TlsStream::expires_never() {
  _impl->watch->deadline.reset();
}

void TlsStream::Impl::armTimer(Clock::time_point at) {
  watch->armedAt = at;
  timer.expires_at(at);
  timer.async_wait([watch = watch, self = this](const boost::system::error_code& ec) {
    if (ec || !watch->socket) return;  // moved by a later arm, or the stream is gone
    watch->armedAt.reset();
    if (!watch->deadline) return;
    if (Clock::now() < *watch->deadline) {
      self->armTimer(*watch->deadline);
      return;
    }
    // With no wait in progress nothing is closed; beginWait catches the passed deadline before the
    // next wait.
    if (watch->waits > 0) {
      // As beast::tcp_stream does: a connection whose peer missed its deadline is closed.
      watch->timedOut = true;
      boost::system::error_code ignored;
      watch->socket->close(ignored);
    }
  });
}

// A deadline already passed closes the socket and fails at once, without waiting.
bool TlsStream::Impl::beginWait(boost::system::error_code& ec) {
  if (watch->deadline && Clock::now() >= *watch->deadline) {
    ec = boost::beast::error::timeout;
    boost::system::error_code ignored;
    socket.close(ignored);
    return false;
  }
  ++watch->waits;
  return true;
}

// timedOut is cleared only when the last wait ends, so a read wait and a write wait pending
// together both report the timeout.
boost::system::error_code TlsStream::Impl::endWait(const boost::system::error_code& waited) {
  --watch->waits;
  const bool timedOut = watch->timedOut;
  if (watch->waits == 0) watch->timedOut = false;
  if (waited == asio::error::operation_aborted && timedOut) return boost::beast::error::timeout;
  return waited;
}

}  // namespace kestrow
