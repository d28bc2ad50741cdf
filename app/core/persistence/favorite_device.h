#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/device.h"
#include "core/model/record_mapper.h"
#include "core/runtime/clock.h"

namespace kestrow {

// A peer the user keeps in the favourites, recognised again by its certificate fingerprint.
struct FavoriteDevice {
  std::string id;           // time-based UUID, fixed when the favourite is made
  std::string fingerprint;  // fixed
  std::string ip;
  std::int64_t port = 0;
  std::string alias;
  bool customAlias = false;  // true once the user named it; discovery then leaves the alias alone

  bool operator==(const FavoriteDevice&) const = default;

  // A new favourite with a fresh id and no custom alias.
  static FavoriteDevice fromValues(std::string fingerprint, std::string ip, std::int64_t port,
                                   std::string alias, const Clock& clock = Clock::system());
};
KESTROW_RECORD(FavoriteDevice, (id, fingerprint, ip, port, alias, customAlias))

template <>
struct RecordOptions<FavoriteDevice> : DefaultRecordOptions {
  // Favourites stored before the field existed read as not named by the user.
  static bool hasDefault(std::string_view field) { return field == "customAlias"; }
};

// The first favourite holding the device's fingerprint. A device without a fingerprint matches none:
// an unknown identity must never take over a favourite's name or address.
const FavoriteDevice* findDevice(const std::vector<FavoriteDevice>& favorites, const Device& device);

}  // namespace kestrow
