#pragma once

#include <filesystem>
#include <map>

#include "core/persistence/credential_store.h"

namespace kestrow {

// Secrets in one JSON object file readable by the user only (mode 0600, directory 0700), written
// atomically. The file is read once, at construction: a file that exists but cannot be read or
// decoded makes construction throw, because starting without it would mint a new TLS identity and
// silently break every peer's favourite of this device.
class FileCredentialStore : public CredentialStore {
 public:
  static constexpr const char* fileName = "credentials.json";

  explicit FileCredentialStore(std::filesystem::path file);

  const std::filesystem::path& file() const { return _file; }

  std::optional<std::string> read(const std::string& key) const override;
  void write(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  void save(const std::map<std::string, std::string>& items) const;

  std::filesystem::path _file;
  std::map<std::string, std::string> _items;
};

}  // namespace kestrow
