#pragma once

#include <string>
#include <vector>

#include "core/model/record_mapper.h"

namespace kestrow {

// The own IPv4 addresses in order of preference; `initialized` once they have been read.
struct NetworkState {
  std::vector<std::string> localIps;
  bool initialized = false;

  bool operator==(const NetworkState&) const = default;
};
KESTROW_RECORD(NetworkState, (localIps, initialized))

}  // namespace kestrow
