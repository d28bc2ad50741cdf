#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channel/method_channel.h"

namespace kestrow::channel {

// Keeps a plug-in's objects alive and gives it the messenger to open its channels on.
class PluginRegistrar {
 public:
  explicit PluginRegistrar(BinaryMessenger& messenger) : _messenger(messenger) {}
  BinaryMessenger& messenger() { return _messenger; }
  void keep(std::shared_ptr<void> object) { _kept.push_back(std::move(object)); }

 private:
  BinaryMessenger& _messenger;
  std::vector<std::shared_ptr<void>> _kept;
};

// Hands out one registrar per plug-in key (the plug-in's class name) on one messenger.
class PluginRegistry {
 public:
  explicit PluginRegistry(BinaryMessenger& messenger) : _messenger(messenger) {}
  PluginRegistrar& registrarFor(const std::string& key) {
    auto& slot = _registrars[key];
    if (!slot) slot = std::make_unique<PluginRegistrar>(_messenger);
    return *slot;
  }
  bool has(const std::string& key) const { return _registrars.count(key) != 0; }

 private:
  BinaryMessenger& _messenger;
  std::map<std::string, std::unique_ptr<PluginRegistrar>> _registrars;
};

}  // namespace kestrow::channel
