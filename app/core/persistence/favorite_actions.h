#pragma once

#include <string>

#include "core/persistence/favorite_device.h"

namespace kestrow {

// Appends the favourite.
struct AddFavoriteAction {
  FavoriteDevice favorite;
};

// Replaces the first favourite with the same id; nothing happens when there is none.
struct UpdateFavoriteAction {
  FavoriteDevice favorite;
};

// Removes the first favourite with this fingerprint.
struct RemoveFavoriteAction {
  std::string fingerprint;
};

}  // namespace kestrow
