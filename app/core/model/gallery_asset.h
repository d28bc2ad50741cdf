#pragma once

#include <string>

#include "core/model/record_mapper.h"

namespace kestrow {

// An item of a photo library, known by the library's own id; two assets are the same item when their
// ids are equal.
struct GalleryAsset {
  std::string id;

  bool operator==(const GalleryAsset&) const = default;
};
KESTROW_RECORD(GalleryAsset, (id))

}  // namespace kestrow
