#pragma once

#include <cstdlib>
#include <filesystem>

#include "core/runtime/build_info.h"

namespace kestrow {

// Where the data files the program reads live (text tables, MIME table, configuration, images):
// $KESTROW_RESOURCES_DIR when set, else the resources folder of the source tree it was built from.
inline std::filesystem::path resourcesDir() {
  if (const char* dir = std::getenv("KESTROW_RESOURCES_DIR"); dir && *dir) return dir;
  return std::filesystem::path(builtResourcesDir());
}

}  // namespace kestrow
