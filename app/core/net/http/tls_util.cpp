/*
 * Builds the Asio TLS contexts: a server and a fingerprint-checking client that present the
 * device's PEM identity, and a client that verifies servers against trusted roots, the last also
 * cached process-wide by its roots. Helpers bind a host name to a connection before its handshake,
 * reduce a certificate to upper-case SHA-256 hex, and turn OpenSSL's error queue into exception
 * text.
 */
#include "core/net/http/tls_util.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace kestrow {

namespace ssl = boost::asio::ssl;

namespace {

// The chain is loaded before the key so that SSL_CTX_check_private_key can compare the two; when
// OpenSSL has queued text, it replaces the generic message of ec.
void useIdentity(ssl::context& context, const TlsCredentials& credentials) {
  boost::system::error_code ec;
  context.use_certificate_chain(boost::asio::buffer(credentials.certificatePem), ec);
  if (ec) throw std::runtime_error("TLS certificate rejected: " + openSslErrorText(ec.message()));
  context.use_private_key(boost::asio::buffer(credentials.privateKeyPem), ssl::context::pem, ec);
  if (ec) throw std::runtime_error("TLS private key rejected: " + openSslErrorText(ec.message()));
  if (SSL_CTX_check_private_key(context.native_handle()) != 1) {
    throw std::runtime_error("TLS private key does not match the certificate");
  }
}

}  // namespace

std::shared_ptr<ssl::context> makeServerTlsContext(const TlsCredentials& credentials) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  // A client may present its own identity; none is required and any is taken (peers are
  // self-signed). Its fingerprint is what a handler may rely on, never its chain.
  context->set_verify_mode(ssl::verify_peer);
  // Returning true whatever the preverify result accepts any chain, expired or self-signed;
  // without verify_fail_if_no_peer_cert, a client that sends no certificate is also let in.
  context->set_verify_callback([](bool, ssl::verify_context&) { return true; });
  useIdentity(*context, credentials);
  return context;
}

std::shared_ptr<ssl::context> makeClientTlsContext(const TlsCredentials* credentials) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  // Peers are self-signed: no chain of trust applies; the fingerprint check after the handshake
  // decides (see HttpClient).
  context->set_verify_mode(ssl::verify_none);
  if (credentials) useIdentity(*context, *credentials);
  return context;
}

std::shared_ptr<ssl::context> makeVerifyingClientTlsContext(bool systemRoots,
                                                            const std::string& extraRootsPem) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  // verify_peer makes the handshake fail when the server's chain does not lead to one of the roots
  // loaded below.
  context->set_verify_mode(ssl::verify_peer);
  boost::system::error_code ec;
  if (systemRoots) {
    context->set_default_verify_paths(ec);
    if (ec) throw std::runtime_error("No trusted roots: " + openSslErrorText(ec.message()));
  }
  if (!extraRootsPem.empty()) {
    context->add_certificate_authority(boost::asio::buffer(extraRootsPem), ec);
    if (ec) throw std::runtime_error("Trusted root rejected: " + openSslErrorText(ec.message()));
  }
  return context;
}

std::shared_ptr<ssl::context> sharedVerifyingClientTlsContext(bool systemRoots,
                                                              const std::string& extraRootsPem) {
  static std::mutex mutex;
  // Weak references keep a context alive only while some client holds it; once the last holder
  // drops it, the next call for the same roots builds a new one in the same slot.
  static std::map<std::pair<bool, std::string>, std::weak_ptr<ssl::context>> made;
  std::lock_guard lock(mutex);
  auto& entry = made[{systemRoots, extraRootsPem}];
  auto context = entry.lock();
  if (!context) {
    context = makeVerifyingClientTlsContext(systemRoots, extraRootsPem);
    entry = context;
  }
  return context;
}

bool expectServerName(SSL* ssl, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // Wildcards covering only part of a label, such as f*.example.org, are not accepted as matches.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An address literal is checked against the certificate's IP entries and is never sent as a name.
  if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1) return true;
  // Not an address literal: the name is sent as SNI and becomes the host the certificate must
  // name; false if either call fails.
  if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) return false;
  return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

std::string certificateFingerprint(X509* certificate) {
  unsigned char* der = nullptr;
  // With a null output pointer, i2d_X509 allocates the DER buffer itself, hence the OPENSSL_free
  // below; an empty string signals failure.
  const int length = i2d_X509(certificate, &der);
  if (length <= 0) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  const int ok =
      EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  if (ok != 1) return {};
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(digestLength * 2);
  // Each byte becomes two digits, high nibble first: 0xA7 gives A7, so 32 digest bytes give 64
  // characters, the same form TlsIdentity::calculateHashOfCertificate produces.
  for (unsigned int i = 0; i < digestLength; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0xF]);
  }
  return out;
}

std::string openSslErrorText(const std::string& fallback) {
  // Takes the oldest queued code and clears the rest, so later messages do not pick up errors left
  // from this failure.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace kestrow
