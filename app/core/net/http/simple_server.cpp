#include "core/net/http/simple_server.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <linux/sockios.h>
#include <malloc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "core/net/http/request_channel.h"
#include "core/net/http/socket_send_file.h"
#include "core/net/http/socket_watchdog.h"
#include "core/net/http/tls_stream.h"
#include "core/net/http/tls_util.h"
#include "core/runtime/await.h"
#include "core/runtime/log_throttle.h"
#include "core/runtime/logger.h"
#include "core/runtime/resources.h"
#include "core/util/url.h"

namespace kestrow {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr auto asServerTuple = asio::as_tuple(asio::use_awaitable);
// After the last response of a connection, unread request bytes are drained for at most this long
// so that closing does not reset the connection before the peer has read the answer.
constexpr auto lingerTime = std::chrono::seconds(2);
constexpr std::size_t lingerBytes = 1024 * 1024;
constexpr std::size_t readAhead = 16 * 1024;
constexpr std::size_t trimAfterBytes = 8 * 1024 * 1024;

const Logger& log() {
  return Logger::named("SimpleServer");
}

std::optional<std::string> loadResource(const std::string& path) {
  std::filesystem::path relative(path);
  if (relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  std::ifstream in(resourcesDir() / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return std::move(content).str();
}

std::string remoteText(const tcp::socket& socket) {
  boost::system::error_code ec;
  auto endpoint = socket.remote_endpoint(ec);
  if (ec) return "";
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

// Where a connection stands, for choosing which one gives its slot up when the table is full.
enum class Stage {
  opening,  // TLS handshake or request head still arriving
  idle,     // kept alive, waiting for its next request
  busy,     // a request in hand
};

struct ConnectionBase {
  virtual ~ConnectionBase() = default;
  virtual void forceClose() = 0;

  Stage stage = Stage::opening;
  // Taken from one counter when the stage was entered: the smallest is the oldest.
  std::uint64_t stageStamp = 0;
  // Set once the connection's slot and its address's count were given back.
  bool released = false;
};

// The usual table when the descriptor limit cannot be read.
constexpr std::size_t fallbackConnectionTable = 256;
// Descriptors left for everything but connections: the store, logs, discovery, files being written.
constexpr rlim_t reservedDescriptors = 128;

// Half of what the descriptor limit leaves, as an upload holds a file besides its socket.
std::size_t connectionTableFromDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return fallbackConnectionTable;
  if (limit.rlim_cur <= reservedDescriptors * 2) return 64;
  return std::clamp<std::size_t>((limit.rlim_cur - reservedDescriptors) / 2, 64, 16 * 1024);
}

}  // namespace

struct BoundServer::Impl {
  tcp::acceptor acceptor;
  std::shared_ptr<ssl::context> tls;
  int port = 0;
};

struct SimpleServer::Core : std::enable_shared_from_this<SimpleServer::Core> {
  Core(tcp::acceptor acceptor, std::shared_ptr<ssl::context> tls, SimpleServerRouteBuilder routes,
       ServerOptions options, int port)
      : acceptor(std::move(acceptor)),
        tls(std::move(tls)),
        routes(std::move(routes)),
        options(std::move(options)),
        port(port),
        handlerFailures(log(), LogLevel::warning, LogThrottle::Limits{.perSource = 1, .perMinute = 10},
                        *this->options.clock, this->acceptor.get_executor()) {}

  asio::awaitable<void> acceptLoop();
  void closeAll();
  // Gives the connection's slot and its address's count back, once.
  void release(std::uint64_t id, ConnectionBase& connection, const std::string& remote);
  void enterStage(ConnectionBase& connection, Stage stage) {
    connection.stage = stage;
    connection.stageStamp = nextStamp++;
  }
  // Whether a full table makes room for a connection from `remote`: an address holding less than an
  // even share of the table is not yet served as others are.
  bool deservesRoom(const std::string& remote) const;
  // Closes the oldest idle kept-alive connection, else the oldest one still in its handshake or head;
  // false when every connection is busy with a request.
  bool evictOne();

  tcp::acceptor acceptor;
  std::shared_ptr<ssl::context> tls;
  SimpleServerRouteBuilder routes;
  ServerOptions options;
  int port;
  bool closed = false;
  std::unordered_map<std::uint64_t, std::weak_ptr<ConnectionBase>> connections;
  // The address of each connection in the table, to give its count back on eviction.
  std::unordered_map<std::uint64_t, std::string> connectionAddresses;
  std::unordered_map<std::string, std::size_t> connectionsByAddress;
  std::uint64_t nextId = 1;
  std::uint64_t nextStamp = 1;
  std::uint64_t evictedConnections = 0;
  std::size_t textMemoryHeld = 0;
  std::unordered_map<std::string, std::size_t> textMemoryByAddress;
  // Bytes of bodies let go of since the heap was last given back to the system.
  std::size_t releasedSinceTrim = 0;
  // A failed handler is nearly always a peer that went mid-request, which a device can do thousands
  // of times a second: told per address, the first of each in a minute by name, ten in all, and the
  // others counted when the minute ends.
  LogThrottle handlerFailures;

  // Bodies read whole come in pieces the allocator keeps in its arenas after they are freed; once
  // megabytes of them have gone and no body is arriving any more, the free pages go back to the
  // system (a trim walks the heap: a millisecond or so, after at least this many bytes).
  void trimAfterLargeBody(std::size_t bytes) {
    releasedSinceTrim += bytes;
    if (releasedSinceTrim < trimAfterBytes || textMemoryHeld > 0) return;
    releasedSinceTrim = 0;
    ::malloc_trim(0);
  }
};

namespace {

template <class Stream>
class Connection final : public ConnectionBase,
                         public RequestChannel,
                         public std::enable_shared_from_this<Connection<Stream>> {
 public:
  static constexpr bool isTls = !std::is_same_v<Stream, beast::tcp_stream>;

  Connection(std::shared_ptr<SimpleServer::Core> core, std::uint64_t id, Stream stream, std::string remote)
      : _core(std::move(core)), _id(id), _stream(std::move(stream)), _remote(std::move(remote)) {}

  asio::awaitable<void> run() {
    auto self = this->shared_from_this();
    try {
      co_await serve();
    } catch (const std::exception& e) {
      log().fine(std::string("Connection ended: ") + e.what());
    }
    forceClose();
    _core->release(_id, *this, _remote);
  }

  const std::string& remote() const { return _remote; }

  void forceClose() override {
    boost::system::error_code ec;
    _stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    _stream.socket().close(ec);
  }

  asio::awaitable<std::size_t> readSome(char* data, std::size_t size) override {
    if (bodyComplete() || size == 0) co_return 0;
    if (_expectContinue && !_continueSent && !responseClaimed) {
      // The client holds its body back until it hears that the handler wants it.
      _continueSent = true;
      static constexpr std::string_view continueLine = "HTTP/1.1 100 Continue\r\n\r\n";
      _stream.expires_after(_core->options.ioTimeout);
      co_await asio::async_write(_stream, asio::buffer(continueLine), asio::use_awaitable);
      _stream.expires_never();
    }
    if (_direct) {
      // A body of announced length goes straight from the socket into the handler's buffer: no
      // copy through the parser, and reads as large as the handler asks for.
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, _bodyRemaining));
      if (_buffer.size() > 0) {
        const auto n = asio::buffer_copy(asio::buffer(data, want), _buffer.data());
        _buffer.consume(n);
        _bodyRemaining -= n;
        co_return n;
      }
      const auto waitStart = startBodyWait();
      auto [ec, n] = co_await _stream.async_read_some(asio::buffer(data, want), asServerTuple);
      endBodyWait(waitStart, n);
      if (ec) throw boost::system::system_error(ec);
      _bodyRemaining -= n;
      co_return n;
    }
    for (;;) {
      auto& body = _parser->get().body();
      body.data = data;
      body.size = size;
      const auto waitStart = startBodyWait();
      auto [ec, n] = co_await http::async_read_some(_stream, _buffer, *_parser, asServerTuple);
      endBodyWait(waitStart, n);
      if (ec == http::error::need_buffer) ec = {};
      if (ec) throw boost::system::system_error(ec);
      const std::size_t got = size - body.size;
      if (got > 0 || _parser->is_done()) co_return got;
    }
  }

  bool bodyComplete() const override {
    if (_direct) return _bodyRemaining == 0;
    return !_parser || _parser->is_done();
  }

  asio::awaitable<void> writeHead(int status, const HeaderList& headers,
                                  std::uint64_t contentLength) override {
    http::response<http::empty_body> response;
    response.version(11);
    response.result(static_cast<unsigned>(status));
    for (const auto& [name, value] : headers) response.set(name, value);
    response.content_length(contentLength);
    _keepAlive = _keepAlive && bodyComplete() && !_core->closed;
    response.keep_alive(_keepAlive);
    http::response_serializer<http::empty_body> serializer(response);
    _stream.expires_after(_core->options.ioTimeout);
    co_await http::async_write_header(_stream, serializer, asio::use_awaitable);
    _stream.expires_never();
    _responseRemaining = _headRequest ? 0 : contentLength;
    _responseDone = _responseRemaining == 0;
  }

  asio::awaitable<void> writeResponse(int status, const HeaderList& headers,
                                      const std::string& body) override {
    if (_headRequest) {
      co_await writeHead(status, headers, body.size());
      co_return;
    }
    http::response<http::span_body<const char>> response;
    response.version(11);
    response.result(static_cast<unsigned>(status));
    for (const auto& [name, value] : headers) response.set(name, value);
    response.body() = {body.data(), body.size()};
    response.content_length(body.size());
    _keepAlive = _keepAlive && bodyComplete() && !_core->closed;
    response.keep_alive(_keepAlive);
    http::response_serializer<http::span_body<const char>> serializer(response);
    // A short answer nearly always fits the socket's free buffer: sent at once, the handler goes on
    // without a trip through the loop, and the peer has its answer before any work that follows it.
    if constexpr (!isTls) sendWithoutWaiting(serializer);
    if (!serializer.is_done()) {
      _stream.expires_after(_core->options.ioTimeout);
      co_await http::async_write(_stream, serializer, asio::use_awaitable);
      _stream.expires_never();
    }
    _responseRemaining = 0;
    _responseDone = true;
  }

  asio::awaitable<void> writeBody(const char* data, std::size_t size) override {
    if (size == 0 || _headRequest) co_return;
    if (!responseClaimed || size > _responseRemaining) {
      throw std::logic_error("Response body longer than its announced length");
    }
    _stream.expires_after(_core->options.ioTimeout);
    co_await asio::async_write(_stream, asio::buffer(data, size), asio::use_awaitable);
    _stream.expires_never();
    _responseRemaining -= size;
    _responseDone = _responseRemaining == 0;
  }

  asio::awaitable<bool> sendFile(int fd, std::uint64_t offset, std::uint64_t size,
                                 std::function<void(std::uint64_t)> progress) override {
    if constexpr (isTls) {
      co_return false;
    } else {
      if (size == 0 || _headRequest) co_return true;
      if (!responseClaimed || size > _responseRemaining) {
        throw std::logic_error("Response body longer than its announced length");
      }
      auto self = this->shared_from_this();
      auto off = static_cast<off_t>(offset);
      // The sending coroutine refers to this: it lives in this frame until it is done.
      std::uint64_t sent = 0;
      const std::function<void(std::uint64_t)> onSent = [this, &sent, &progress](std::uint64_t n) {
        _responseRemaining -= n;
        sent += n;
        if (progress) progress(sent);
      };
      auto send = sendFileOnSocket(_stream.socket(), fd, &off, size, _core->options.ioTimeout, onSent);
      const auto ec = co_await std::move(send);
      if (ec == asio::error::eof) throw std::runtime_error("The file ended before its announced length");
      if (ec) throw boost::system::system_error(ec, "Sending the file failed");
      _responseDone = _responseRemaining == 0;
      co_return true;
    }
  }

  std::optional<std::string> loadAsset(const std::string& path) const override {
    return _core->options.assetLoader ? _core->options.assetLoader(path) : loadResource(path);
  }

  bool reserveTextMemory(std::size_t bytes) override {
    const auto& options = _core->options;
    auto& own = _core->textMemoryByAddress[_remote];
    if (bytes > options.textBodyBudget - _core->textMemoryHeld ||
        bytes > options.textBodyBudgetPerAddress - std::min(own, options.textBodyBudgetPerAddress)) {
      if (own == 0) _core->textMemoryByAddress.erase(_remote);
      return false;
    }
    _core->textMemoryHeld += bytes;
    own += bytes;
    return true;
  }

  void abort() override { forceClose(); }

  std::optional<std::uint64_t> unacknowledgedBytes() const override {
    int queued = 0;
    auto& socket = const_cast<Stream&>(_stream).socket();
    if (!socket.is_open() || ::ioctl(socket.native_handle(), SIOCOUTQ, &queued) != 0 || queued < 0)
      return std::nullopt;
    return static_cast<std::uint64_t>(queued);
  }

  void watchPeerGone(std::function<void()> gone) override {
    if (responseClaimed || !bodyComplete() || _core->closed) return;
    // Waits on the socket without reading: the next request's bytes, if any, stay for serve().
    auto watch = [](std::shared_ptr<Connection> self, std::uint64_t request,
                    std::function<void()> gone) -> asio::awaitable<void> {
      auto& socket = self->_stream.socket();
      auto [ec] = co_await socket.async_wait(tcp::socket::wait_read, asServerTuple);
      if (self->_requestSerial != request || self->responseClaimed || self->_core->closed) co_return;
      if (!ec) {
        // Readable: a close (or half-close) of the peer, or bytes it sent, which mean it is still there.
        pollfd poll{.fd = socket.native_handle(), .events = POLLRDHUP, .revents = 0};
        if (::poll(&poll, 1, 0) <= 0 || (poll.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0) co_return;
      } else if (ec == asio::error::operation_aborted) {
        co_return;
      }
      gone();
    };
    asio::co_spawn(_stream.socket().get_executor(),
                   watch(this->shared_from_this(), _requestSerial, std::move(gone)), asio::detached);
  }

  void releaseTextMemory(std::size_t bytes) override {
    _core->textMemoryHeld -= bytes;
    const auto own = _core->textMemoryByAddress.find(_remote);
    if (own != _core->textMemoryByAddress.end()) {
      own->second -= std::min(own->second, bytes);
      if (own->second == 0) _core->textMemoryByAddress.erase(own);
    }
    _core->trimAfterLargeBody(bytes);
  }

 private:
  using SteadyClock = std::chrono::steady_clock;

  // The head from the bytes already read, with no trip through the loop; need_more while it is not
  // all there.
  beast::error_code parseBufferedHead() {
    beast::error_code ec = http::error::need_more;
    if (_buffer.size() == 0) return ec;
    const std::size_t used = _parser->put(_buffer.data(), ec);
    _buffer.consume(used);
    if (!ec && !_parser->is_header_done()) ec = http::error::need_more;
    return ec;
  }

  // The first bytes of a kept-alive connection's next request. Plain connections watch their quiet
  // time with a lazy timer of their own: the stream's deadline costs a timer start and a cancel per
  // request, whose completion then costs the loop an extra turn.
  asio::awaitable<std::tuple<boost::system::error_code, std::size_t>> readBetweenRequests(
      asio::mutable_buffer space) {
    if constexpr (isTls) {
      _stream.expires_after(_core->options.idleTimeout);
      co_return co_await _stream.async_read_some(space, asServerTuple);
    } else {
      if (!_idle) _idle.emplace(_stream.socket(), _core->options.idleTimeout);
      _idle->startQuiet();
      auto result = co_await _stream.socket().async_read_some(space, asServerTuple);
      _idle->endQuiet();
      co_return result;
    }
  }

  // What of the serializer's next buffers the socket takes without waiting; the rest is left to an
  // asynchronous write. A failed connection throws as that write would.
  template <class Serializer>
  void sendWithoutWaiting(Serializer& serializer) {
    constexpr std::size_t maxPieces = 16;
    beast::error_code ec;
    serializer.next(ec, [&](beast::error_code& error, const auto& buffers) {
      std::array<iovec, maxPieces> pieces{};
      std::size_t count = 0;
      for (const auto buffer : beast::buffers_range_ref(buffers)) {
        if (buffer.size() == 0) continue;
        if (count == maxPieces) return;  // left whole to the asynchronous write
        pieces[count++] = iovec{const_cast<void*>(buffer.data()), buffer.size()};
      }
      msghdr message{};
      message.msg_iov = pieces.data();
      message.msg_iovlen = count;
      const ssize_t sent = ::sendmsg(_stream.socket().native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent > 0) {
        serializer.consume(static_cast<std::size_t>(sent));
      } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        error = beast::error_code(errno, boost::system::system_category());
      }
    });
    if (ec) throw boost::system::system_error(ec);
  }

  // Arms the deadline of one body read: the time left in the current rate window, and never more
  // than the idle limit. A window that ran out before its bytes arrived fails the read at once.
  SteadyClock::time_point startBodyWait() {
    const auto& options = _core->options;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(options.bodyRateWindow - _windowWaited);
    if (left <= std::chrono::milliseconds::zero()) {
      throw boost::system::system_error(beast::error::timeout, "Request body too slow");
    }
    _stream.expires_after(std::min(left, options.ioTimeout));
    return SteadyClock::now();
  }

  void endBodyWait(SteadyClock::time_point started, std::size_t bytes) {
    _stream.expires_never();
    const auto& options = _core->options;
    _windowWaited += SteadyClock::now() - started;
    _windowBytes += bytes;
    const auto windowMillis = static_cast<std::uint64_t>(options.bodyRateWindow.count());
    if (_windowBytes * 1000 >= std::uint64_t{options.minBodyBytesPerSecond} * windowMillis) {
      _windowWaited = {};
      _windowBytes = 0;
    }
  }

  // Tells a client why its request is not served, then closes: what follows its head cannot be
  // framed, so nothing more is read from the connection as a request.
  asio::awaitable<void> refuseRequest(std::string_view statusLine, std::string_view message) {
    const std::string body = R"({"message":")" + std::string(message) + R"("})";
    const std::string answer = "HTTP/1.1 " + std::string(statusLine) +
                               "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    _stream.expires_after(_core->options.ioTimeout);
    auto [ec, n] = co_await asio::async_write(_stream, asio::buffer(answer), asServerTuple);
    _stream.expires_never();
    if (!ec) co_await lingerClose();
  }

  // A body framed by a coding this server does not decode (only "chunked" is), or by both a length
  // and a coding, would be read by a different length than the sender meant: the rest of the
  // connection could then smuggle a request past whatever judged the first one.
  static std::optional<std::pair<std::string_view, std::string_view>> unframable(
      const http::request_parser<http::buffer_body>& parser) {
    const auto& message = parser.get();
    const auto codings = message[http::field::transfer_encoding];
    if (codings.empty() && message.count(http::field::transfer_encoding) == 0) return std::nullopt;
    std::string_view rest = codings;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    if (message.count(http::field::transfer_encoding) != 1 || !beast::iequals(rest, "chunked")) {
      return std::pair{std::string_view("501 Not Implemented"),
                       std::string_view("Transfer coding not supported")};
    }
    if (message.count(http::field::content_length) > 0) {
      return std::pair{std::string_view("400 Bad Request"),
                       std::string_view("Content-Length beside Transfer-Encoding")};
    }
    return std::nullopt;
  }

  asio::awaitable<void> serve() {
    // One deadline covers the handshake and the whole first head, however slowly it trickles in.
    _stream.expires_after(_core->options.headerTimeout);
    if constexpr (isTls) {
      auto [ec] = co_await _stream.async_handshake(ssl::stream_base::server, asServerTuple);
      if (ec) co_return;
      if (X509* certificate = SSL_get1_peer_certificate(_stream.native_handle())) {
        _peerFingerprint = certificateFingerprint(certificate);
        X509_free(certificate);
      }
    }
    for (bool first = true;; first = false) {
      if (!first) {
        if (_buffer.size() == 0) {
          _core->enterStage(*this, Stage::idle);
          // Room for the head and a small body together: one read for a whole small upload.
          auto [ec, n] = co_await readBetweenRequests(_buffer.prepare(readAhead));
          if (ec) co_return;  // idle too long or closed between requests
          _buffer.commit(n);
        }
        _core->enterStage(*this, Stage::opening);
        _stream.expires_after(_core->options.headerTimeout);
      }
      _parser.emplace();
      _parser->header_limit(_core->options.maxHeaderBytes);
      // Bodies have no cap here: each handler reads as much as it accepts.
      _parser->body_limit(boost::none);
      beast::error_code ec = parseBufferedHead();
      if (ec == http::error::need_more) {
        auto [readError, n] = co_await http::async_read_header(_stream, _buffer, *_parser, asServerTuple);
        ec = readError;
      }
      if (ec == http::error::header_limit) {
        KESTROW_AWAIT(
            refuseRequest("431 Request Header Fields Too Large", "Request header fields too large"));
        co_return;
      }
      if (ec) co_return;  // too slow, closed, or not HTTP: nothing to answer
      _stream.expires_never();
      _core->enterStage(*this, Stage::busy);
      if (const auto refusal = unframable(*_parser)) {
        co_await refuseRequest(refusal->first, refusal->second);
        co_return;
      }
      _windowWaited = {};
      _windowBytes = 0;

      auto& message = _parser->get();
      HttpRequest::Head head;
      head.method = std::string(message.method_string());
      head.target = std::string(message.target());
      const auto queryStart = head.target.find('?');
      head.path = head.target.substr(0, std::min(queryStart, head.target.find('#')));
      if (queryStart != std::string::npos) {
        const auto fragment = head.target.find('#', queryStart);
        head.query = decodeQuery(std::string_view(head.target)
                                     .substr(queryStart + 1, fragment == std::string::npos
                                                                 ? std::string::npos
                                                                 : fragment - queryStart - 1));
      }
      for (const auto& field : message) {
        head.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      head.remoteAddress = _remote;
      head.peerFingerprint = _peerFingerprint;
      if (auto length = _parser->content_length()) head.contentLength = *length;
      head.chunked = message.chunked();
      _direct = !message.chunked() && head.contentLength.has_value();
      _bodyRemaining = _direct ? *head.contentLength : 0;

      ++_requestSerial;
      responseClaimed = false;
      bodyRefused = false;
      _responseDone = false;
      _continueSent = false;
      _expectContinue = beast::iequals(message[http::field::expect], "100-continue");
      _headRequest = message.method() == http::verb::head;
      _keepAlive = message.keep_alive();

      HttpRequest request(std::move(head),
                          std::static_pointer_cast<RequestChannel>(this->shared_from_this()));
      co_await dispatch(request);
      if (_core->closed || !_responseDone) co_return;
      if (!_keepAlive) {
        co_await lingerClose();
        co_return;
      }
    }
  }

  asio::awaitable<void> dispatch(HttpRequest& request) {
    const auto method = methodFromText(request.method());
    const RouteHandler* handler = method ? _core->routes.find(Route{*method, request.path()}) : nullptr;
    if (!handler) {
      KESTROW_AWAIT(request.respond(404, "text/plain; charset=utf-8", "Not found"));
      co_return;
    }
    int status = 500;
    std::string message = "Internal server error";
    bool failed = false;
    try {
      co_await (*handler)(request);
    } catch (const RequestBodyError& e) {
      if (e.kind() == RequestBodyError::Kind::tooLarge) {
        status = 413;
        message = "Request body too large";
      } else {
        status = 400;
        message = "Request body malformed";
      }
    } catch (const std::exception& e) {
      if (_core->closed) co_return;
      failed = true;
      _core->handlerFailures.log(_remote, "Handler of " + request.path() + " from " + _remote + " failed",
                                 e.what());
    }
    if (responseClaimed || _core->closed) co_return;
    if (status == 500 && !failed) log().warning("Handler of " + request.path() + " ended without answering");
    co_await request.respondJson(status, std::nullopt, message);
  }

  asio::awaitable<void> lingerClose() {
    boost::system::error_code ec;
    auto& socket = _stream.socket();
    socket.shutdown(tcp::socket::shutdown_send, ec);
    if (ec) co_return;
    // What the client still sends is read and dropped, below TLS: only the close matters now.
    SocketWatchdog watchdog(socket);
    watchdog.arm(std::chrono::steady_clock::now() + lingerTime);
    std::size_t drained = 0;
    char scratch[16 * 1024];
    while (drained < lingerBytes) {
      auto [readError, n] = co_await socket.async_read_some(asio::buffer(scratch), asServerTuple);
      if (readError) break;
      drained += n;
    }
    watchdog.disarm();
  }

  std::shared_ptr<SimpleServer::Core> _core;
  std::uint64_t _id;
  Stream _stream;
  std::string _remote;
  std::optional<std::string> _peerFingerprint;
  beast::flat_buffer _buffer;
  std::optional<IdleWatchdog> _idle;  // plain connections only
  std::optional<http::request_parser<http::buffer_body>> _parser;
  bool _keepAlive = false;
  bool _headRequest = false;
  bool _expectContinue = false;
  bool _continueSent = false;
  bool _responseDone = false;
  std::uint64_t _responseRemaining = 0;
  bool _direct = false;
  std::uint64_t _bodyRemaining = 0;
  // Counts the requests of the connection: a watch over one of them ends with it.
  std::uint64_t _requestSerial = 0;
  // Time spent waiting for body bytes in the current rate window, and the bytes it brought.
  SteadyClock::duration _windowWaited{};
  std::uint64_t _windowBytes = 0;
};

}  // namespace

asio::awaitable<void> SimpleServer::Core::acceptLoop() {
  auto self = shared_from_this();
  auto executor = co_await asio::this_coro::executor;
  while (!closed) {
    auto [ec, socket] = co_await acceptor.async_accept(asServerTuple);
    if (closed) break;
    if (ec) {
      if (ec == asio::error::operation_aborted) break;
      // Out of descriptors and the like: wait a moment instead of spinning.
      log().warning("Accept failed", ec.message());
      asio::steady_timer pause(executor, std::chrono::milliseconds(100));
      co_await pause.async_wait(asServerTuple);
      continue;
    }
    auto remote = remoteText(socket);
    const auto held = connectionsByAddress.find(remote);
    const std::size_t fromAddress = held == connectionsByAddress.end() ? 0 : held->second;
    const bool roomMade = fromAddress < options.maxConnectionsPerAddress &&
                          connections.size() >= options.maxConnections && deservesRoom(remote) && evictOne();
    if (connections.size() >= options.maxConnections || fromAddress >= options.maxConnectionsPerAddress) {
      boost::system::error_code ignored;
      socket.close(ignored);
      continue;
    }
    if (roomMade) log().fine("Closed an idle or unfinished connection to make room for " + remote);
    ++connectionsByAddress[remote];
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    const auto id = nextId++;
    if (tls) {
      auto connection = std::make_shared<Connection<TlsStream>>(self, id, TlsStream(std::move(socket), *tls),
                                                                std::move(remote));
      connections.emplace(id, connection);
      connectionAddresses.emplace(id, connection->remote());
      enterStage(*connection, Stage::opening);
      asio::co_spawn(executor, connection->run(), asio::detached);
    } else {
      auto connection = std::make_shared<Connection<beast::tcp_stream>>(
          self, id, beast::tcp_stream(std::move(socket)), std::move(remote));
      connections.emplace(id, connection);
      connectionAddresses.emplace(id, connection->remote());
      enterStage(*connection, Stage::opening);
      asio::co_spawn(executor, connection->run(), asio::detached);
    }
  }
}

void SimpleServer::Core::release(std::uint64_t id, ConnectionBase& connection, const std::string& remote) {
  if (connection.released) return;
  connection.released = true;
  connections.erase(id);
  connectionAddresses.erase(id);
  const auto counted = connectionsByAddress.find(remote);
  if (counted != connectionsByAddress.end() && --counted->second == 0) connectionsByAddress.erase(counted);
}

bool SimpleServer::Core::deservesRoom(const std::string& remote) const {
  const auto held = connectionsByAddress.find(remote);
  const std::size_t own = held == connectionsByAddress.end() ? 0 : held->second;
  const std::size_t addresses = connectionsByAddress.size() + (own == 0 ? 1 : 0);
  return own < std::max<std::size_t>(1, options.maxConnections / addresses);
}

bool SimpleServer::Core::evictOne() {
  std::uint64_t victimId = 0;
  ConnectionBase* victim = nullptr;
  for (const auto& [id, weak] : connections) {
    auto connection = weak.lock();
    if (!connection || connection->stage == Stage::busy) continue;
    const auto rank = [](const ConnectionBase& c) {
      return std::pair(c.stage == Stage::idle ? 0 : 1, c.stageStamp);
    };
    if (!victim || rank(*connection) < rank(*victim)) {
      victim = connection.get();
      victimId = id;
    }
  }
  if (!victim) return false;
  // The coroutine of the victim ends on its own once its socket is gone; its slot is free now.
  const auto address = connectionAddresses.find(victimId);
  release(victimId, *victim, address == connectionAddresses.end() ? std::string() : address->second);
  victim->forceClose();
  ++evictedConnections;
  return true;
}

void SimpleServer::Core::closeAll() {
  closed = true;
  handlerFailures.flush();
  boost::system::error_code ec;
  acceptor.close(ec);
  auto open = connections;
  for (auto& [id, weak] : open) {
    if (auto connection = weak.lock()) connection->forceClose();
  }
}

BoundServer::BoundServer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
BoundServer::BoundServer(BoundServer&&) noexcept = default;
BoundServer& BoundServer::operator=(BoundServer&&) noexcept = default;
BoundServer::~BoundServer() = default;
int BoundServer::port() const {
  return _impl->port;
}
bool BoundServer::https() const {
  return _impl->tls != nullptr;
}

BoundServer SimpleServer::bind(asio::any_io_executor executor, const std::string& address, int port,
                               const std::optional<TlsCredentials>& tls) {
  std::shared_ptr<ssl::context> context;
  if (tls) context = makeServerTlsContext(*tls);
  tcp::acceptor acceptor(executor);
  try {
    tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol());
    // Lets a restart bind again while old connections linger in TIME_WAIT; a live listener on the
    // port still makes the bind fail.
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
  } catch (const boost::system::system_error& e) {
    throw std::system_error(std::error_code(e.code()),
                            "Cannot listen on " + address + ":" + std::to_string(port));
  }
  const int boundPort = acceptor.local_endpoint().port();
  return BoundServer(std::make_unique<BoundServer::Impl>(
      BoundServer::Impl{std::move(acceptor), std::move(context), boundPort}));
}

std::shared_ptr<SimpleServer> SimpleServer::start(BoundServer bound, SimpleServerRouteBuilder routes,
                                                  ServerOptions options) {
  auto executor = bound._impl->acceptor.get_executor();
  if (options.maxConnections == 0) options.maxConnections = connectionTableFromDescriptorLimit();
  auto core = std::make_shared<Core>(std::move(bound._impl->acceptor), std::move(bound._impl->tls),
                                     std::move(routes), std::move(options), bound._impl->port);
  asio::co_spawn(executor, core->acceptLoop(), asio::detached);
  return std::shared_ptr<SimpleServer>(new SimpleServer(std::move(core)));
}

SimpleServer::SimpleServer(std::shared_ptr<Core> core) : _core(std::move(core)) {}
SimpleServer::~SimpleServer() {
  close();
}
int SimpleServer::port() const {
  return _core->port;
}
bool SimpleServer::https() const {
  return _core->tls != nullptr;
}
std::uint64_t SimpleServer::acceptedConnections() const {
  return _core->nextId - 1;
}
std::uint64_t SimpleServer::evictedConnections() const {
  return _core->evictedConnections;
}
bool SimpleServer::closed() const {
  return _core->closed;
}
std::size_t SimpleServer::openConnections() const {
  return _core->connections.size();
}

std::size_t SimpleServer::heldTextMemory() const {
  return _core->textMemoryHeld;
}

void SimpleServer::close() {
  if (_core->closed) return;
  _core->closeAll();
}

}  // namespace kestrow
