/*
 * Makes new favourites with a clock-based id, and finds the favourite that matches a discovered
 * device by certificate fingerprint, taking the first match in list order.
 */
#include "core/persistence/favorite_device.h"

#include "core/util/uuid.h"

namespace kestrow {

FavoriteDevice FavoriteDevice::fromValues(std::string fingerprint, std::string ip, std::int64_t port,
                                          std::string alias, const Clock& clock) {
  return FavoriteDevice{
      Uuid::v1(clock), std::move(fingerprint), std::move(ip), port, std::move(alias), false};
}

const FavoriteDevice* findDevice(const std::vector<FavoriteDevice>& favorites, const Device& device) {
  // Returns early so that an empty fingerprint never matches a favourite stored with an empty one.
  if (device.fingerprint.empty()) return nullptr;
  for (const auto& favorite : favorites) {
    if (favorite.fingerprint == device.fingerprint) return &favorite;
  }
  return nullptr;
}

}  // namespace kestrow
