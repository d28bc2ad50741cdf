#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/persistence/credential_store.h"
#include "core/runtime/clock.h"

namespace kestrow {

// Secrets in one JSON object file readable by the user only (mode 0600, directory 0700), written
// atomically, with a copy of the last content read or written whole beside it (".last-good", 0600).
// The file is read once, at construction. A file that cannot be read or decoded is moved aside
// (".corrupt-<time>", 0600) and the store goes on with the last good copy, overlaid with every item
// the damaged text still holds whole, and says in the log which file, why, and what was lost: it
// holds the device's identity, so losing it silently would break every peer's favourite of this
// device. Only a damaged file that cannot even be moved aside makes construction throw.
class FileCredentialStore : public CredentialStore {
 public:
  static constexpr const char* fileName = "credentials.json";

  explicit FileCredentialStore(std::filesystem::path file, const Clock& clock = Clock::system());

  const std::filesystem::path& file() const { return _file; }

  std::optional<std::string> read(const std::string& key) const override;
  void write(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  // The items of a text, or the reason it holds none.
  static std::optional<std::map<std::string, std::string>> parse(const std::string& text,
                                                                 std::string& reason);
  void recover(const std::optional<std::string>& text, const std::string& reason);
  std::filesystem::path goodCopy() const;
  void keepGoodCopy(const std::string& text) const;
  void save(const std::map<std::string, std::string>& items) const;

  std::filesystem::path _file;
  const Clock& _clock;
  std::map<std::string, std::string> _items;
};

}  // namespace kestrow
