#pragma once

#include <openssl/ssl.h>

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace kestrow {

// TLS run straight on a TCP socket: OpenSSL reads and writes the socket itself, a read takes every
// record that has arrived (several per system call) into the caller's buffer, and the stream waits
// for the socket only when OpenSSL asks to. (Asio's TLS stream copies every byte through a pair of
// memory buffers and makes one socket operation per record of 16 KiB.)
//
// One deadline covers the waits of every operation started until it is changed, as with
// beast::tcp_stream: a wait still pending when it passes fails with beast::error::timeout, and the
// socket is closed.
// One read and one write may be pending at once; no more.
class TlsStream {
 public:
  using executor_type = boost::asio::any_io_executor;
  using Clock = std::chrono::steady_clock;

  TlsStream(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context);
  TlsStream(TlsStream&&) noexcept;
  TlsStream& operator=(TlsStream&&) = delete;
  ~TlsStream();

  executor_type get_executor() { return _impl->socket.get_executor(); }
  boost::asio::ip::tcp::socket& socket() { return _impl->socket; }
  SSL* native_handle() { return _impl->ssl; }

  void expires_after(Clock::duration after) { expires_at(Clock::now() + after); }
  void expires_at(Clock::time_point at);
  void expires_never();

  template <class Token>
  auto async_handshake(boost::asio::ssl::stream_base::handshake_type type, Token&& token) {
    const bool server = type == boost::asio::ssl::stream_base::server;
    return boost::asio::async_compose<Token, void(boost::system::error_code)>(HandshakeOp{{*_impl}, server},
                                                                              token, _impl->socket);
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        TransferOp<MutableBuffers, true>{{*_impl}, buffers}, token, _impl->socket);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        TransferOp<ConstBuffers, false>{{*_impl}, buffers}, token, _impl->socket);
  }

 private:
  // What one step of an operation asks for next.
  enum class Want { done, read, write };

  struct Watch;

  struct Impl {
    Impl(boost::asio::ip::tcp::socket s, boost::asio::ssl::context& context);
    ~Impl();

    boost::asio::ip::tcp::socket socket;
    SSL* ssl = nullptr;
    bool roleSet = false;
    std::shared_ptr<Watch> watch;  // shared with the deadline's timer, which may outlive the stream
    boost::asio::steady_timer timer;

    // One step of each operation: OpenSSL called until it is done or must wait for the socket.
    Want handshake(bool server, boost::system::error_code& ec);
    Want read(void* data, std::size_t size, std::size_t& got, boost::system::error_code& ec);
    Want write(const void* data, std::size_t size, std::size_t& put, boost::system::error_code& ec);

    // Starts a wait's watch; false with ec set when the deadline has already passed.
    bool beginWait(boost::system::error_code& ec);
    // Ends it: the wait's own error, or the deadline's.
    boost::system::error_code endWait(const boost::system::error_code& waited);
    void armTimer(Clock::time_point at);
  };

  // Waits for the socket as OpenSSL asked, then calls the operation again. When the deadline has
  // already passed nothing waits: its error comes back and `self` is untouched.
  template <class Self>
  static boost::system::error_code wait(Impl& impl, Want want, Self& self) {
    boost::system::error_code late;
    if (!impl.beginWait(late)) return late;
    impl.socket.async_wait(want == Want::read ? boost::asio::ip::tcp::socket::wait_read
                                              : boost::asio::ip::tcp::socket::wait_write,
                           std::move(self));
    return {};
  }

  // Ends an operation: a result reached inside the call that started it is handed over from the
  // executor, so that the caller's stack does not grow with each operation.
  template <class Self, class... Values>
  static void finish(Impl& impl, Self& self, bool first, std::optional<boost::system::error_code>& result,
                     boost::system::error_code ec, Values... values) {
    if (!first) return self.complete(ec, values...);
    result = ec;
    boost::asio::post(impl.socket.get_executor(), std::move(self));
  }

  // What an operation keeps between its steps.
  struct Steps {
    Impl& impl;
    bool waiting = false;
    bool started = false;
    std::optional<boost::system::error_code> result;

    // Begins a step: whether it is the first, with the error of the wait that just ended in `ec`.
    bool enter(const boost::system::error_code& waited, boost::system::error_code& ec) {
      const bool first = !started;
      started = true;
      if (waiting) {
        waiting = false;
        ec = impl.endWait(waited);
      }
      return first;
    }

    // Waits for the socket; on success `self` (and this with it) has moved into the wait.
    template <class Self>
    boost::system::error_code waitFor(Want want, Self& self) {
      waiting = true;
      const auto ec = wait(impl, want, self);
      if (ec) waiting = false;
      return ec;
    }
  };

  struct HandshakeOp : Steps {
    bool server;

    template <class Self>
    void operator()(Self& self, boost::system::error_code waited = {}) {
      if (result) return self.complete(*result);
      boost::system::error_code ec;
      const bool first = enter(waited, ec);
      if (!ec) {
        const Want want = impl.handshake(server, ec);
        if (want != Want::done && !(ec = waitFor(want, self))) return;
      }
      finish(impl, self, first, result, ec);
    }
  };

  template <class Buffers, bool reading>
  struct TransferOp : Steps {
    Buffers buffers;
    std::size_t moved = 0;

    template <class Self>
    void operator()(Self& self, boost::system::error_code waited = {}) {
      if (result) return self.complete(*result, moved);
      boost::system::error_code ec;
      const bool first = enter(waited, ec);
      Want want = Want::done;
      bool any = false;
      std::size_t before = 0;  // bytes of the sequence ahead of the current buffer
      for (auto it = boost::asio::buffer_sequence_begin(buffers);
           !ec && it != boost::asio::buffer_sequence_end(buffers); ++it) {
        auto buffer = *it;
        const std::size_t size = buffer.size();
        if (size == 0) continue;
        any = true;
        // Steps before a wait moved the bytes ahead of `moved`: this one starts there.
        const std::size_t skip = moved > before ? moved - before : 0;
        before += size;
        if (skip >= size) continue;
        std::size_t n = 0;
        if constexpr (reading) {
          want = impl.read(static_cast<char*>(buffer.data()) + skip, size - skip, n, ec);
        } else {
          want = impl.write(static_cast<const char*>(buffer.data()) + skip, size - skip, n, ec);
        }
        moved += n;
        if (ec || want != Want::done) break;
      }
      // Nothing moved yet and no error: wait for the socket. Bytes moved end the operation.
      if (!ec && any && moved == 0 && want != Want::done && !(ec = waitFor(want, self))) return;
      if (ec && moved > 0) ec = {};  // the caller sees the error on its next call
      finish(impl, self, first, result, ec, moved);
    }
  };

  std::unique_ptr<Impl> _impl;
};

}  // namespace kestrow
