#include "core/net/http/http_client.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <functional>
#include <mutex>
#include <vector>

#include "core/net/http/readable_error.h"
#include "core/net/http/tls_stream.h"
#include "core/net/http/tls_util.h"
#include "core/util/url.h"

namespace kestrow {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr auto asClientTuple = asio::as_tuple(asio::use_awaitable);
// Bodies are sent in large pieces: few system calls, and files are read in big chunks.
// Small enough to stay in the processor's cache between the read and the write.
constexpr std::size_t sendChunkBytes = 128 * 1024;

enum class Phase { connecting, sending, receiving };

// The request's head as it goes on the wire.
std::string serializedHead(http::request<http::empty_body>& head) {
  http::request_serializer<http::empty_body> serializer(head);
  serializer.split(true);
  std::string text;
  boost::system::error_code error;
  while (!error && !serializer.is_header_done()) {
    serializer.next(error, [&](boost::system::error_code&, const auto& buffers) {
      for (const auto buffer : beast::buffers_range_ref(buffers))
        text.append(static_cast<const char*>(buffer.data()), buffer.size());
      serializer.consume(beast::buffer_bytes(buffers));
    });
  }
  if (error) throw HttpClientError(HttpClientErrorKind::connectionError, "The request could not be written");
  return text;
}

}  // namespace

struct KeptConnection::Stream {
  std::string peer;                          // scheme, host and port
  std::optional<std::string> fingerprint;    // the one the peer's certificate was checked against
  std::shared_ptr<ssl::context> tls;         // outlives the stream made from it
  std::unique_ptr<beast::tcp_stream> plain;  // until a TLS session takes over its socket
  std::unique_ptr<TlsStream> secure;

  tcp::socket& socket() { return secure ? secure->socket() : plain->socket(); }
  void close() {
    boost::system::error_code ignored;
    socket().close(ignored);
  }
  // Between answers the peer has nothing to say: a connection that reads as ready has been closed
  // by the peer (or carries bytes nobody asked for) and is not used again.
  bool idle() {
    auto& s = socket();
    if (!s.is_open()) return false;
    // Bytes TLS has already taken off the socket count as well.
    if (secure && SSL_has_pending(secure->native_handle())) return false;
    pollfd ready{s.native_handle(), POLLIN, 0};
    return ::poll(&ready, 1, 0) == 0;
  }
};

KeptConnection::KeptConnection() = default;
KeptConnection::~KeptConnection() = default;

std::unique_ptr<KeptConnection::Stream> KeptConnection::take() {
  return std::move(_stream);
}

void KeptConnection::putBack(std::unique_ptr<Stream> stream) {
  _stream = std::move(stream);
}

struct HttpClient::Impl {
  // Throws HttpClientError (badCertificate) when the trusted roots cannot be had.
  std::shared_ptr<ssl::context> context() {
    std::lock_guard lock(tlsMutex);
    if (!tls) {
      try {
        tls = sharedVerifyingClientTlsContext(options.trust->systemRoots, options.trust->extraRootsPem);
      } catch (const std::exception& e) {
        throw HttpClientError(HttpClientErrorKind::badCertificate, ReadableError::of(e));
      }
    }
    return tls;
  }

  HttpClientOptions options;
  std::shared_ptr<HttpInterceptor> interceptor;
  std::mutex tlsMutex;
  // A client that verifies servers gets its roots with its first request, not when it is made: the
  // maker's clients are made at every start, before the server is up, and most runs never use them.
  std::shared_ptr<ssl::context> tls;
};

namespace {

class Exchange {
 public:
  // `started` runs once the request's head (with the first piece of its body) is on its way.
  Exchange(const HttpClientOptions& options, const HttpClientRequest& request, const Url& url,
           std::function<void()> started)
      : _options(options), _request(request), _url(url), _started(std::move(started)) {
    if (options.deadline) _deadlineAt = SteadyClock::now() + *options.deadline;
  }

  asio::awaitable<HttpClientResponse> run(const std::shared_ptr<ssl::context>& tls) {
    auto executor = co_await asio::this_coro::executor;
    KeptConnection* kept = _request.connection.get();
    const std::string peer =
        (_url.https() ? "https://" : "http://") + _url.host + ":" + std::to_string(_url.port);
    std::unique_ptr<KeptConnection::Stream> stream;
    if (kept) stream = kept->take();
    if (stream) {
      if (stream->peer != peer || stream->fingerprint != _request.expectedFingerprint || !stream->idle()) {
        stream.reset();
      }
    }
    const bool reused = stream != nullptr;
    if (!stream) {
      stream = std::make_unique<KeptConnection::Stream>();
      stream->peer = peer;
      stream->fingerprint = _request.expectedFingerprint;
      stream->tls = _url.https() ? tls : nullptr;
      stream->plain = std::make_unique<beast::tcp_stream>(executor);
    }
    KeptConnection::Stream& current = *stream;
    CancelRegistration registration{*this};  // ends before the stream it closes
    if (_request.cancelToken) {
      _cancelId = _request.cancelToken->onCancel([&current] { current.close(); });
      check({});
    }
    if (!reused) {
      auto connecting = connect(*stream->plain);
      co_await std::move(connecting);
      if (kept) kept->countOpened();
      if (stream->tls) {
        _phase = Phase::connecting;
        stream->secure = std::make_unique<TlsStream>(stream->plain->release_socket(), *stream->tls);
        stream->plain.reset();
        if (_options.trust && !expectServerName(stream->secure->native_handle(), _url.host)) {
          throw HttpClientError(HttpClientErrorKind::badCertificate, "The server's name cannot be checked");
        }
        stream->secure->expires_at(limit(_options.connectTimeout));
        auto [ec] = co_await stream->secure->async_handshake(ssl::stream_base::client, asClientTuple);
        if (ec && _options.trust && SSL_get_verify_result(stream->secure->native_handle()) != X509_V_OK) {
          throw HttpClientError(
              HttpClientErrorKind::badCertificate,
              std::string("The server's certificate is not trusted: ") +
                  X509_verify_cert_error_string(SSL_get_verify_result(stream->secure->native_handle())));
        }
        check(ec);
        verifyFingerprint(stream->secure->native_handle());
      }
    }
    HttpClientResponse response;
    if (stream->secure) {
      auto exchange = transact(*stream->secure, kept != nullptr);
      response = co_await std::move(exchange);
    } else {
      auto exchange = transact(*stream->plain, kept != nullptr);
      response = co_await std::move(exchange);
    }
    if (kept && _keepAlive) {
      kept->putBack(std::move(stream));
    } else {
      boost::system::error_code ignored;
      stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    }
    co_return response;
  }

 private:
  struct CancelRegistration {
    Exchange& exchange;
    ~CancelRegistration() {
      if (exchange._request.cancelToken && exchange._cancelId)
        exchange._request.cancelToken->remove(exchange._cancelId);
      exchange._cancelId = 0;
    }
  };

  SteadyClock::time_point limit(std::chrono::milliseconds timeout) const {
    auto at = SteadyClock::now() + timeout;
    return _deadlineAt ? std::min(at, *_deadlineAt) : at;
  }

  [[noreturn]] void fail(const boost::system::error_code& ec) const {
    if (_request.cancelToken && _request.cancelToken->cancelled()) {
      throw HttpClientError(HttpClientErrorKind::cancelled, "Request cancelled");
    }
    if (ec == beast::error::timeout) {
      if (_deadlineAt && SteadyClock::now() >= *_deadlineAt) {
        throw HttpClientError(HttpClientErrorKind::deadlineExceeded,
                              "No answer within " + std::to_string(_options.deadline->count()) + " ms");
      }
      if (_phase == Phase::connecting) {
        throw HttpClientError(
            HttpClientErrorKind::connectionTimeout,
            "Connection timed out after " + std::to_string(_options.connectTimeout.count()) + " ms");
      }
      throw HttpClientError(
          HttpClientErrorKind::sendTimeout,
          "Sending timed out after " + std::to_string(_options.sendTimeout.count()) + " ms");
    }
    if (ec == http::error::body_limit) {
      throw HttpClientError(HttpClientErrorKind::badResponse,
                            "Answer larger than " + std::to_string(_options.maxResponseBytes) + " bytes");
    }
    if (_phase == Phase::receiving &&
        ec.category() == boost::system::error_code(http::error::end_of_stream).category()) {
      throw HttpClientError(HttpClientErrorKind::badResponse, ReadableError::closedByPeer(ec)
                                                                  ? ReadableError::of(ec)
                                                                  : "Malformed answer: " + ec.message());
    }
    throw HttpClientError(HttpClientErrorKind::connectionError, ReadableError::of(ec));
  }

  void check(const boost::system::error_code& ec) const {
    if (ec) fail(ec);
    if (_request.cancelToken && _request.cancelToken->cancelled()) fail(asio::error::operation_aborted);
  }

  asio::awaitable<void> connect(beast::tcp_stream& stream) {
    _phase = Phase::connecting;
    tcp::resolver resolver(stream.get_executor());
    const std::string service = std::to_string(_url.port);
    auto resolve = resolver.async_resolve(_url.host, service, tcp::resolver::numeric_service, asClientTuple);
    auto [resolveError, endpoints] = co_await std::move(resolve);
    check(resolveError);
    stream.expires_at(limit(_options.connectTimeout));
    auto [ec, endpoint] = co_await stream.async_connect(endpoints, asClientTuple);
    check(ec);
    boost::system::error_code ignored;
    stream.socket().set_option(tcp::no_delay(true), ignored);
  }

  void verifyFingerprint(SSL* ssl) const {
    if (!_request.expectedFingerprint) return;
    X509* certificate = SSL_get1_peer_certificate(ssl);
    std::string presented = certificate ? certificateFingerprint(certificate) : std::string();
    if (certificate) X509_free(certificate);
    std::string expected = *_request.expectedFingerprint;
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (presented.empty() || presented != expected) {
      throw HttpClientError(HttpClientErrorKind::badCertificate,
                            "The peer's certificate does not match the fingerprint it is known by");
    }
  }

  template <class Stream>
  asio::awaitable<HttpClientResponse> transact(Stream& stream, bool keepOpen) {
    _phase = Phase::sending;

    http::request<http::empty_body> head;
    head.version(11);
    head.method(_request.method == HttpMethod::get ? http::verb::get : http::verb::post);
    head.target(_url.target);
    const bool defaultPort = _url.port == (_url.https() ? 443 : 80);
    const bool v6 = _url.host.find(':') != std::string::npos;
    head.set(http::field::host,
             (v6 ? "[" + _url.host + "]" : _url.host) + (defaultPort ? "" : ":" + std::to_string(_url.port)));
    // Without a kept connection, one connection per request: the server may close as soon as it has
    // answered.
    head.set(http::field::connection, keepOpen ? "keep-alive" : "close");
    const std::uint64_t total = _request.body ? _request.body->size() : 0;
    if (_request.body || _request.method == HttpMethod::post) head.content_length(total);
    if (_request.body && _request.body->contentType())
      head.set(http::field::content_type, *_request.body->contentType());
    for (const auto& [name, value] : _request.headers) head.set(name, value);

    // The head goes out together with the body's first piece: a small file is then one write and one
    // packet, and the peer reads it whole, instead of a head that it reads and waits after alone.
    std::vector<char> chunk;
    std::size_t first = 0;
    if (_request.body && total > 0) {
      chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(total, sendChunkBytes)));
      first = co_await _request.body->read(chunk.data(), chunk.size());
      if (first == 0) throw HttpClientError(HttpClientErrorKind::connectionError, "Request body ended early");
      check({});
    }
    const std::string headText = serializedHead(head);
    stream.expires_at(limit(_options.sendTimeout));
    const std::array<asio::const_buffer, 2> opening{asio::buffer(headText),
                                                    asio::buffer(chunk.data(), first)};
    auto [headError, headBytes] = co_await asio::async_write(stream, opening, asClientTuple);
    check(headError);
    if (_started) _started();

    if (first > 0) {
      std::uint64_t sent = first;
      if (_request.onSendProgress) _request.onSendProgress(sent, total);
      while (sent < total) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), total - sent));
        const auto n = co_await _request.body->read(chunk.data(), want);
        if (n == 0) throw HttpClientError(HttpClientErrorKind::connectionError, "Request body ended early");
        check({});
        // One deadline per piece (the TLS stream keeps one timer for all of them).
        stream.expires_at(limit(_options.sendTimeout));
        auto [writeError, written] =
            co_await asio::async_write(stream, asio::buffer(chunk.data(), n), asClientTuple);
        check(writeError);
        sent += n;
        if (_request.onSendProgress) _request.onSendProgress(sent, total);
      }
    }

    _phase = Phase::receiving;
    if (_deadlineAt) {
      stream.expires_at(*_deadlineAt);
    } else {
      stream.expires_never();
    }
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(_options.maxResponseBytes);
    auto [readError, readBytes] = co_await http::async_read(stream, buffer, parser, asClientTuple);
    // A TLS peer that closes without a close-notify after a complete answer is fine.
    if (readError && !(readError == ssl::error::stream_truncated && parser.is_done())) fail(readError);
    check({});
    stream.expires_never();

    HttpClientResponse response;
    auto message = parser.release();
    response.status = static_cast<int>(message.result_int());
    for (const auto& field : message) {
      response.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    response.body = std::move(message.body());
    _keepAlive = message.keep_alive();
    co_return response;
  }

  const HttpClientOptions& _options;
  const HttpClientRequest& _request;
  const Url& _url;
  std::function<void()> _started;
  std::optional<SteadyClock::time_point> _deadlineAt;
  Phase _phase = Phase::connecting;
  std::uint64_t _cancelId = 0;
  bool _keepAlive = false;
};

}  // namespace

HttpClient::HttpClient(HttpClientOptions options, const std::optional<TlsCredentials>& identity,
                       std::shared_ptr<HttpInterceptor> interceptor)
    : _impl(std::make_shared<Impl>()) {
  _impl->options = std::move(options);
  _impl->interceptor = std::move(interceptor);
  if (!_impl->options.trust) _impl->tls = makeClientTlsContext(identity ? &*identity : nullptr);
}

HttpClient::~HttpClient() = default;

const HttpClientOptions& HttpClient::options() const {
  return _impl->options;
}

asio::awaitable<HttpClientResponse> HttpClient::send(HttpClientRequest request) const {
  auto impl = _impl;  // the client may be replaced while this request runs
  const auto url = Url::parse(request.url);
  // The request is logged once it is on its way rather than before: the log's work then overlaps
  // the peer's, instead of delaying every request of a session by it. A request that fails before
  // it got out is logged ahead of its failure.
  bool logged = false;
  const auto logRequest = [&] {
    if (logged || !impl->interceptor) return;
    logged = true;
    impl->interceptor->onRequest(request);
  };
  try {
    if (!url) throw HttpClientError(HttpClientErrorKind::badUrl, "Not an http or https URL");
    Exchange exchange(impl->options, request, *url, logRequest);
    auto tls = url->https() ? impl->context() : nullptr;
    auto response = co_await exchange.run(tls);
    logRequest();
    if (impl->interceptor) impl->interceptor->onResponse(request, response);
    co_return response;
  } catch (const HttpClientError& error) {
    logRequest();
    if (impl->interceptor) impl->interceptor->onError(request, error);
    throw;
  } catch (...) {
    logRequest();
    throw;
  }
}

std::shared_ptr<const HttpClient> createHttpClient(std::chrono::milliseconds timeout,
                                                   const std::optional<TlsCredentials>& identity,
                                                   std::shared_ptr<HttpInterceptor> interceptor,
                                                   std::optional<std::chrono::milliseconds> deadline) {
  HttpClientOptions options;
  options.connectTimeout = timeout;
  options.sendTimeout = timeout;
  options.deadline = deadline;
  return std::make_shared<const HttpClient>(options, identity, std::move(interceptor));
}

}  // namespace kestrow
