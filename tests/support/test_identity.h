#pragma once

#include <string>

#include "core/model/stored_security_context.h"
#include "core/net/http/tls_credentials.h"

namespace kestrow::testing {

// A real TLS identity of the device's own kind (RSA key, self-signed certificate), for tests and
// benchmarks that need one. Key generation is slow, so a test run makes a handful once: the CTest
// fixture `kestrow_test_identities` writes them to a file in the build folder, and every test process
// reads that file. A process that finds no file (a test binary started by hand) makes them itself and
// leaves the file for the next one.
struct TestIdentity {
  StoredSecurityContext context;
  TlsCredentials credentials;
  std::string fingerprint;   // SHA-256 of the certificate DER, upper-case hex
  std::string publicKeyPin;  // curl's --pinnedpubkey form: "sha256//" + base64
};

// How many distinct identities there are; `testIdentity(i)` for i in [0, testIdentityCount).
inline constexpr int testIdentityCount = 4;
const TestIdentity& testIdentity(int index);

// The two most tests use: this side's and a stranger's.
inline const TestIdentity& sharedIdentity() {
  return testIdentity(0);
}
inline const TestIdentity& otherIdentity() {
  return testIdentity(1);
}

// The file the identities are kept in, and writing it (what the CTest fixture runs).
std::string testIdentityFile();
void writeTestIdentities(const std::string& file);

}  // namespace kestrow::testing
