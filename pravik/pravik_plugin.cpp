/*
 * Answers "getPlatformVersion" with "Linux " plus a display name read from os-release, or the
 * kernel release when none is found. `registerWith` hands the plug-in and its channel to the
 * registrar as shared pointers, which keeps both alive after registration returns.
 */
#include "pravik_plugin.h"

#include <sys/utsname.h>

#include <fstream>

namespace kestrow {
namespace {

// PRETTY_NAME of os-release, unquoted; empty when there is none.
std::string osReleaseName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      // 12 is the length of "PRETTY_NAME=".
      auto value = line.substr(12);
      // Quotes are stripped only when the first and last characters are the same quote character.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      // An empty value does not end the search; later lines and the second file are still read.
      if (!value.empty()) return value;
    }
  }
  return {};
}

}  // namespace

std::string PravikPlugin::platformVersion() {
  auto version = osReleaseName();
  if (version.empty()) {
    utsname info{};
    if (uname(&info) == 0) version = info.release;
  }
  // When both sources fail the result is "Linux " with nothing after it.
  return "Linux " + version;
}

void PravikPlugin::registerWith(channel::PluginRegistrar& registrar) {
  auto plugin = std::make_shared<PravikPlugin>();
  auto methodChannel = std::make_shared<channel::MethodChannel>(registrar.messenger(), channelName);
  methodChannel->setMethodCallHandler(
      [plugin](const channel::MethodCall& call, std::unique_ptr<channel::MethodResult> result) {
        // The handler holds its own shared pointer to the plug-in.
        plugin->handle(call, *result);
      });
  registrar.keep(plugin);
  registrar.keep(methodChannel);
}

void PravikPlugin::handle(const channel::MethodCall& call, channel::MethodResult& result) const {
  if (call.method == "getPlatformVersion") {
    result.success(platformVersion());
  } else {
    result.notImplemented();
  }
}

}  // namespace kestrow
