#pragma once

#include <optional>
#include <string>

namespace kestrow {

// Where secrets live (the TLS identity, tokens, PINs, the logged-in user): one text item per key.
// Kept apart from the preference store so that a settings file can be shared or copied without
// giving away the device's identity. Writes throw on failure and then change nothing.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> read(const std::string& key) const = 0;
  virtual void write(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

}  // namespace kestrow
