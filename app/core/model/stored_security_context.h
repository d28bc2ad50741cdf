#pragma once

#include <string>

#include "core/model/record_mapper.h"

namespace kestrow {

// The device's TLS identity. The certificate hash (SHA-256 of the DER certificate, 64 upper-case hex
// digits) is the device fingerprint.
struct StoredSecurityContext {
  std::string privateKey;
  std::string publicKey;
  std::string certificate;
  std::string certificateHash;

  bool operator==(const StoredSecurityContext&) const = default;
};
KESTROW_RECORD(StoredSecurityContext, (privateKey, publicKey, certificate, certificateHash))

// A fixed text, so that no key material reaches a log.
inline std::string toString(const StoredSecurityContext&) {
  return "StoredSecurityContext(<privateKey>, <publicKey>, <certificate>, <certificateHash>)";
}

}  // namespace kestrow
