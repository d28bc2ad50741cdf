#pragma once

#include <string_view>

namespace kestrow {

// Facts stamped in at build time. They live in one generated source file instead of on every compile
// line, so that a different checkout folder or version does not invalidate the compiler cache.
std::string_view buildVersion();
std::string_view builtResourcesDir();

}  // namespace kestrow
