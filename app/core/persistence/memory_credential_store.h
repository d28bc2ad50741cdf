#pragma once

#include <map>
#include <stdexcept>

#include "core/persistence/credential_store.h"

namespace kestrow {

// A credential store that forgets everything at exit: for tests, and for runs that must not touch
// the user's secrets. `failWrites` makes every write and removal fail, to test the callers' order.
class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<std::string> read(const std::string& key) const override {
    auto it = _items.find(key);
    if (it == _items.end()) return std::nullopt;
    return it->second;
  }
  void write(const std::string& key, const std::string& value) override {
    if (failWrites) throw std::runtime_error("credential store write failed");
    _items[key] = value;
  }
  void remove(const std::string& key) override {
    if (failWrites) throw std::runtime_error("credential store write failed");
    _items.erase(key);
  }
  const std::map<std::string, std::string>& items() const { return _items; }

  bool failWrites = false;

 private:
  std::map<std::string, std::string> _items;
};

}  // namespace kestrow
