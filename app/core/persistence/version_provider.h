#pragma once

#include <string>

namespace kestrow {

// The application's version as the about page shows it.
class VersionProvider {
 public:
  // "1.2.3 (45)".
  static std::string versionText(const std::string& version, const std::string& buildNumber) {
    return version + " (" + buildNumber + ")";
  }
  // This build's version and build number.
  static std::string current();
};

}  // namespace kestrow
