#pragma once

#include <set>
#include <string>

#include "core/model/device.h"
#include "core/model/ordered_map.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// What discovery is doing and what it found. A device found again under the same address replaces
// the earlier entry in place.
struct NearbyDevicesState {
  bool runningFavoriteScan = false;
  std::set<std::string> runningIps;
  OrderedMap<Device> devices;  // keyed by the device's ip

  bool operator==(const NearbyDevicesState&) const = default;
};
KESTROW_RECORD(NearbyDevicesState, (runningFavoriteScan, runningIps, devices))

}  // namespace kestrow
