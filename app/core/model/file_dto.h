#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/file_metadata.h"
#include "core/model/file_type.h"
#include "core/model/record_mapper.h"
#include "core/model/sparse_optional.h"

namespace kestrow {

// One offered file. On the wire "fileType" is a MIME type, or the FileType name for version-1 peers
// (`legacy`). Equality and hash leave `metadata` out.
struct FileDto {
  // The largest size read from a peer: 8 PiB, more than any disk of a device on a network holds, and
  // the largest whole number the JSON of browsers and many other readers keeps exact. A larger size
  // is no file's, and sums and offsets of sizes below it stay far from overflowing 64 bits.
  static constexpr std::int64_t maxSize = (std::int64_t{1} << 53) - 1;

  std::string id;
  std::string fileName;
  std::int64_t size = 0;
  FileType fileType = FileType::other;
  bool legacy = false;  // next to `fileType`, where it costs no room of its own
  // Seldom given: kept out of line, a session holds thousands of these.
  SparseOptional<std::string> hash;
  SparseOptional<std::string> preview;
  std::optional<FileMetadata> metadata;

  // The MIME type of `fileName` from the fixed extension table; "application/octet-stream" when the
  // extension is unknown.
  std::string lookupMime() const;

  bool operator==(const FileDto& other) const {
    return id == other.id && fileName == other.fileName && size == other.size && fileType == other.fileType &&
           hash == other.hash && preview == other.preview && legacy == other.legacy;
  }
};
KESTROW_RECORD(FileDto, (id, fileName, size, fileType, hash, preview, metadata, legacy))

template <>
struct RecordOptions<FileDto> : DefaultRecordOptions {
  static bool excludedFromEquality(std::string_view field) { return field == "metadata"; }
};

// The FileType a received "fileType" text stands for: MIME rules first, else a FileType name.
FileType fileTypeFromWire(std::string_view text);

template <>
struct JsonCodec<FileDto> {
  static Json encode(const FileDto& file);
  // Strict: no lenient conversions; a wrong JSON kind fails, "metadata" never fails.
  static FileDto decode(const Json& json);
};

}  // namespace kestrow
