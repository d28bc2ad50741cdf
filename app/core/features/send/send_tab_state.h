#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/device.h"
#include "core/model/ordered_map.h"
#include "core/persistence/favorite_device.h"

namespace kestrow {

// Everything the send tab shows, joined from the selection, the own addresses, the nearby devices and
// the favourites. A new record replaces the old one whenever one of them changes; `generation` counts
// those replacements, so a tap started on an older record can be told apart.
struct SendTabState {
  // Shared with the selection's own published state: a selection of thousands of items is never
  // copied to publish the tab.
  std::shared_ptr<const std::vector<CrossFile>> selection = std::make_shared<const std::vector<CrossFile>>();
  std::vector<std::string> localIps;  // best first
  std::optional<std::string> wifiIp;
  std::string currentIp;  // the address a rescan starts from
  // As discovery found them, by address. Shared with discovery's own state: a list of a thousand
  // devices is not copied for every device added.
  OrderedMap<Device> devices;
  std::vector<FavoriteDevice> favourites;
  bool runningFavoriteScan = false;
  bool runningIpScan = false;
  bool animations = true;
  std::uint64_t generation = 0;

  // The scan animation of the tab and of its scan button.
  bool scanning() const { return animations && (runningFavoriteScan || runningIpScan); }
};

}  // namespace kestrow
