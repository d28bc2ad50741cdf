#pragma once

// Internal to the networking sources: includes the Asio TLS layer.
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

#include "core/net/http/tls_credentials.h"

typedef struct x509_st X509;
typedef struct ssl_st SSL;

namespace kestrow {

// A server context with the device's key and certificate; no trusted roots. A client certificate is
// asked for but not required, and taken whatever signed it. Throws std::runtime_error with OpenSSL's
// text when the PEM texts cannot be used.
std::shared_ptr<boost::asio::ssl::context> makeServerTlsContext(const TlsCredentials& credentials);
// A client context that trusts nothing by itself (peers are self-signed and judged by fingerprint)
// and offers the device's identity when a server asks for one.
std::shared_ptr<boost::asio::ssl::context> makeClientTlsContext(const TlsCredentials* credentials);
// A client context that verifies servers against trusted roots (see CertificateTrust). Throws
// std::runtime_error when the extra roots are not usable PEM.
std::shared_ptr<boost::asio::ssl::context> makeVerifyingClientTlsContext(bool systemRoots,
                                                                         const std::string& extraRootsPem);
// The same, made once for all the clients that trust the same roots while any of them holds it: the
// system's roots are some hundred and fifty certificates, each parsed when a context takes them
// (tens of milliseconds and about 240 million instructions a context). Thread-safe.
std::shared_ptr<boost::asio::ssl::context> sharedVerifyingClientTlsContext(bool systemRoots,
                                                                           const std::string& extraRootsPem);
// Before the handshake: sends `host` as the server name (DNS names only) and requires the certificate
// to be issued for it (a DNS name or an IP address). False when OpenSSL refuses the name.
bool expectServerName(SSL* ssl, const std::string& host);
// SHA-256 of the certificate's DER bytes as 64 upper-case hex digits.
std::string certificateFingerprint(X509* certificate);
// The last OpenSSL error as text, or `fallback` when the queue is empty.
std::string openSslErrorText(const std::string& fallback);

}  // namespace kestrow
