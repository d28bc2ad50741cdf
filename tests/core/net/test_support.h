#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>

#include "core/net/http/tls_credentials.h"
#include "core/runtime/core_loop.h"
#include "core/support/run_on.h"

namespace kestrow::test {

// A throw-away self-signed RSA identity (like the device's own: no extensions), made with OpenSSL.
struct TestIdentity {
  TlsCredentials credentials;
  std::string fingerprint;   // SHA-256 of the certificate DER, upper-case hex
  std::string publicKeyPin;  // curl's --pinnedpubkey form: "sha256//" + base64
};
TestIdentity makeTestIdentity();
// One identity per test run; generating RSA keys is slow.
const TestIdentity& sharedIdentity();
const TestIdentity& otherIdentity();

// A temporary directory removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

void writeFile(const std::filesystem::path& path, const std::string& content);

struct CommandResult {
  int exitCode = -1;
  std::string output;
};
// Runs a shell command, capturing standard output.
CommandResult runCommand(const std::string& command);

// Sends raw bytes to 127.0.0.1:port and reads until the server closes (or `timeout`).
std::string rawExchange(int port, const std::string& request,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace kestrow::test
