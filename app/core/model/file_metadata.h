#pragma once

#include <optional>

#include "core/model/date_time.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// Times of an offered file. Written under "modified" and "accessed"; unknown times are left out.
struct FileMetadata {
  std::optional<DateTime> lastModified;
  std::optional<DateTime> lastAccessed;

  bool operator==(const FileMetadata&) const = default;
};
KESTROW_RECORD(FileMetadata, (lastModified, lastAccessed))

template <>
struct RecordOptions<FileMetadata> : DefaultRecordOptions {
  static constexpr bool omitNulls = true;
  static std::string_view key(std::string_view field) {
    if (field == "lastModified") return "modified";
    if (field == "lastAccessed") return "accessed";
    return field;
  }
};

}  // namespace kestrow
