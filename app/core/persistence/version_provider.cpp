#include "core/persistence/version_provider.h"

#include "core/runtime/build_info.h"

// The build system may stamp a build number; a local build counts as build 1.
#ifndef KESTROW_BUILD_NUMBER
#define KESTROW_BUILD_NUMBER "1"
#endif

namespace kestrow {

std::string VersionProvider::current() {
  return versionText(std::string(buildVersion()), KESTROW_BUILD_NUMBER);
}

}  // namespace kestrow
