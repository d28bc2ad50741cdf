#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/date_time.h"
#include "core/model/file_type.h"
#include "core/model/gallery_asset.h"
#include "core/model/record_mapper.h"
#include "core/model/shared_bytes.h"
#include "core/model/sparse_optional.h"

namespace kestrow {

// One item of the send selection, from any source. Equality compares all fields, bytes by content.
struct CrossFile {
  std::string name;
  FileType fileType = FileType::other;
  std::int64_t size = 0;
  // The seldom given ones are kept out of line: a selection holds thousands of these, nearly all of
  // them files on disk (160 bytes a record instead of 224).
  SparseOptional<SharedBytes> thumbnail;
  SparseOptional<GalleryAsset> asset;
  std::optional<std::string> path;
  SparseOptional<SharedBytes> bytes;
  std::optional<DateTime> lastModified;
  std::optional<DateTime> lastAccessed;

  bool operator==(const CrossFile&) const = default;
};
KESTROW_RECORD(CrossFile, (name, fileType, size, thumbnail, asset, path, bytes, lastModified, lastAccessed))

// Thumbnail and bytes print as their length; the two times are not printed.
std::string toString(const CrossFile& file);

}  // namespace kestrow
