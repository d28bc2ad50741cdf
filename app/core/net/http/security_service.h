#pragma once

#include "core/model/stored_security_context.h"
#include "core/net/http/tls_credentials.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// Holds the device's TLS identity as the persistence service stored it. Nothing changes it while
// the application runs; readers that must follow a change subscribe.
class SecurityService : public Notifier<StoredSecurityContext> {
 public:
  explicit SecurityService(StoredSecurityContext identity)
      : Notifier<StoredSecurityContext>(std::move(identity)) {}
};

inline TlsCredentials toTlsCredentials(const StoredSecurityContext& identity) {
  return TlsCredentials{identity.privateKey, identity.certificate};
}

}  // namespace kestrow
