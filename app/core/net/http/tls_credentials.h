#pragma once

#include <string>

namespace kestrow {

// What the TLS layer needs of the device's identity: the PEM texts of the private key and of the
// certificate chain, handed over as the bytes of the texts.
struct TlsCredentials {
  std::string privateKeyPem;
  std::string certificatePem;
};

}  // namespace kestrow
