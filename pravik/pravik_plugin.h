#pragma once

#include <memory>
#include <string>

#include "channel/plugin_registry.h"

#if defined(__GNUC__)
#define PRAVIK_EXPORT __attribute__((visibility("default")))
#else
#define PRAVIK_EXPORT
#endif

namespace kestrow {

// The private plug-in: answers "getPlatformVersion" on the channel "pravik".
class PRAVIK_EXPORT PravikPlugin {
 public:
  static constexpr const char* channelName = "pravik";
  static constexpr const char* registryKey = "PravikPlugin";

  // Opens the channel on the registrar's messenger; the registrar keeps the instance.
  static void registerWith(channel::PluginRegistrar& registrar);

  void handle(const channel::MethodCall& call, channel::MethodResult& result) const;

  // "Linux " followed by the system's version for display.
  static std::string platformVersion();
};

}  // namespace kestrow
