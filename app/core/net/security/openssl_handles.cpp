/*
 * Turns OpenSSL's per-thread error queue into message text and exceptions for the security code.
 */
#include "core/net/security/openssl_handles.h"

#include <openssl/err.h>

namespace kestrow {

std::string openSslErrors() {
  std::string text;
  // Drains every queued code, joined by "; ", so no stale error reaches the next message.
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? "unknown OpenSSL error" : text;
}

void throwOpenSslError(const std::string& what) {
  throw std::runtime_error(what + ": " + openSslErrors());
}

}  // namespace kestrow
