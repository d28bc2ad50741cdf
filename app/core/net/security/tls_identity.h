#pragma once

#include <string>

#include "core/model/stored_security_context.h"
#include "core/runtime/clock.h"

namespace kestrow {

// This installation's TLS identity as texts: an RSA key pair and a self-signed certificate, whose
// SHA-256 hash is the fingerprint peers know this device by.
struct TlsIdentity {
  static constexpr int keyBits = 2048;
  static constexpr int validDays = 3650;
  static constexpr const char* commonName = "Kestrow User";

  std::string privateKey;       // PKCS#1 PEM ("RSA PRIVATE KEY")
  std::string publicKey;        // PKCS#1 PEM ("RSA PUBLIC KEY")
  std::string certificate;      // PEM, base64 lines joined by CR LF
  std::string certificateHash;  // 64 upper-case hex digits: SHA-256 of the certificate's DER bytes

  // A new key pair from OpenSSL's cryptographic generator and a certificate valid from `clock.now()`
  // for `validDays`. Takes noticeable time (key generation). Throws std::runtime_error with
  // OpenSSL's text on failure.
  static TlsIdentity generate(const Clock& clock = Clock::system());

  // The fingerprint of a PEM certificate; line endings and the header and footer lines do not matter.
  // Throws std::invalid_argument when the body is not base64.
  static std::string calculateHashOfCertificate(const std::string& certificatePem);

  StoredSecurityContext toStoredSecurityContext() const {
    return StoredSecurityContext{privateKey, publicKey, certificate, certificateHash};
  }
};

// A new identity in its stored form.
inline StoredSecurityContext generateSecurityContext(const Clock& clock = Clock::system()) {
  return TlsIdentity::generate(clock).toStoredSecurityContext();
}

inline std::string calculateHashOfCertificate(const std::string& certificatePem) {
  return TlsIdentity::calculateHashOfCertificate(certificatePem);
}

}  // namespace kestrow
