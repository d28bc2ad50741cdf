/*
 * Runs one HTTPS request through OpenSSL over a RawConnection. It sets a receive time-out on the
 * socket, shakes hands without checking the certificate, writes the request once and reads until
 * the stream ends, then parses the bytes like a plain reply.
 */
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <memory>
#include <optional>
#include <system_error>

#include "raw_client.h"

namespace kestrow::hostile {

Reply tlsExchange(const std::string& source, int port, const std::string& request,
                  std::chrono::milliseconds timeout) {
  std::optional<RawConnection> connection;
  try {
    // The constructor limits only sends, so a receive limit is added below.
    connection.emplace(source, port, timeout);
  } catch (const std::system_error&) {
    return {};
  }
  // Each blocking read or write of the exchange waits this long at most.
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(connection->descriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                  SSL_CTX_free);
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
  // Declared after `context` and destroyed before it, while `connection` outlives both and closes
  // the socket last.
  const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
  SSL_set_fd(tls.get(), connection->descriptor());
  Reply reply;
  if (SSL_connect(tls.get()) != 1) return reply;
  // On a blocking socket, without partial-write mode, SSL_write sends the whole request or fails.
  if (SSL_write(tls.get(), request.data(), static_cast<int>(request.size())) <= 0) return reply;
  std::string data;
  char buffer[16 * 1024];
  for (;;) {
    // A clean shutdown, end of stream, error or expired receive time-out all give n <= 0, and
    // whatever arrived before that is parsed.
    const int n = SSL_read(tls.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return parseReply(data);
}

}  // namespace kestrow::hostile
