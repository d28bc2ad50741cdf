#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/net/http/body_source.h"
#include "core/net/http/cancel_token.h"
#include "core/net/http/header_list.h"
#include "core/net/http/http_method.h"
#include "core/net/http/tls_credentials.h"

namespace kestrow {

// Trust for servers that hold a certificate from a public authority (the maker's services), as
// opposed to peers on the LAN, which are self-signed and judged by fingerprint.
struct CertificateTrust {
  // The system's store of trusted roots.
  bool systemRoots = true;
  // Further trusted roots, PEM (a stand-in service's own authority in tests).
  std::string extraRootsPem;
};

struct HttpClientOptions {
  // Connecting (TCP and TLS handshake) must finish within this.
  std::chrono::milliseconds connectTimeout{30'000};
  // Each piece of the request must be taken by the peer within this.
  std::chrono::milliseconds sendTimeout{30'000};
  // The whole exchange, answer included, must end within this; none means the answer is awaited
  // until it comes or the caller cancels.
  std::optional<std::chrono::milliseconds> deadline;
  // Answers are read whole; a larger one fails the request.
  std::size_t maxResponseBytes = 16 * 1024 * 1024;
  // When set, an HTTPS server's certificate must chain to a trusted root and name the host that was
  // asked for (the name is also sent in the handshake); otherwise the request fails as badCertificate
  // before anything is sent. Without it any certificate is taken.
  std::optional<CertificateTrust> trust;
};

enum class HttpClientErrorKind {
  badUrl,
  connectionTimeout,
  sendTimeout,
  deadlineExceeded,
  connectionError,
  badCertificate,
  cancelled,
  badResponse,
};

// A request that produced no answer. Error statuses are not errors here: they come back as responses.
class HttpClientError : public std::runtime_error {
 public:
  HttpClientError(HttpClientErrorKind kind, const std::string& message)
      : std::runtime_error(message), _kind(kind) {}
  HttpClientErrorKind kind() const { return _kind; }

 private:
  HttpClientErrorKind _kind;
};

// A connection kept open between the requests of one caller to one peer (the uploads of a session):
// requests that carry the same one reuse its socket and TLS session instead of connecting anew, as
// long as the peer keeps it open. Requests that share one run one after another, never at once.
class KeptConnection {
 public:
  KeptConnection();
  ~KeptConnection();
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  // How many connections were opened through it: 1 when every request went over the first.
  int opened() const { return _opened; }

  // For the client: the open stream is taken out while a request uses it and put back after an
  // answer that leaves it open.
  struct Stream;
  std::unique_ptr<Stream> take();
  void putBack(std::unique_ptr<Stream> stream);
  void countOpened() { ++_opened; }

 private:
  std::unique_ptr<Stream> _stream;
  int _opened = 0;
};

struct HttpClientRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;
  HeaderList headers;
  // None: no body (a POST then announces Content-Length 0).
  std::shared_ptr<BodySource> body;
  // When given, the peer's certificate must hash (SHA-256 of its DER, upper-case hex) to this, else
  // the request fails as badCertificate before anything is sent. Without it any certificate is taken.
  std::optional<std::string> expectedFingerprint;
  std::shared_ptr<CancelToken> cancelToken;
  // Called after each piece of the body has been sent: bytes sent so far and the total.
  std::function<void(std::uint64_t sent, std::uint64_t total)> onSendProgress;
  // When given, the request goes over this connection if it is still open to the same peer, and
  // leaves it open for the next one; else it opens one of its own and closes it after the answer.
  std::shared_ptr<KeptConnection> connection;
};

struct HttpClientResponse {
  int status = 0;
  HeaderList headers;
  std::string body;

  bool ok() const { return status >= 200 && status < 300; }
  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

// Sees every request of a client: the HTTP log writer is one.
class HttpInterceptor {
 public:
  virtual ~HttpInterceptor() = default;
  virtual void onRequest(const HttpClientRequest& request) = 0;
  virtual void onResponse(const HttpClientRequest& request, const HttpClientResponse& response) = 0;
  virtual void onError(const HttpClientRequest& request, const HttpClientError& error) = 0;
};

// An HTTP and HTTPS client. Each request uses a connection of its own (or the kept connection it
// carries), made on the executor of the calling coroutine (the core loop); one client carries any
// number of requests at once.
class HttpClient {
 public:
  // Throws std::runtime_error when the identity's PEM texts are unusable.
  HttpClient(HttpClientOptions options, const std::optional<TlsCredentials>& identity,
             std::shared_ptr<HttpInterceptor> interceptor = nullptr);
  ~HttpClient();

  // Every status comes back as a response; failures to get one throw HttpClientError.
  boost::asio::awaitable<HttpClientResponse> send(HttpClientRequest request) const;

  const HttpClientOptions& options() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> _impl;
};

// One time-out for connecting and for sending, the device's identity for TLS, an optional
// interceptor, and an optional overall deadline.
std::shared_ptr<const HttpClient> createHttpClient(
    std::chrono::milliseconds timeout, const std::optional<TlsCredentials>& identity,
    std::shared_ptr<HttpInterceptor> interceptor = nullptr,
    std::optional<std::chrono::milliseconds> deadline = std::nullopt);

}  // namespace kestrow
