#pragma once

#include <optional>
#include <string>

#include "core/model/file_dto.h"
#include "core/model/file_status.h"
#include "core/model/gallery_asset.h"
#include "core/model/record_mapper.h"
#include "core/model/shared_bytes.h"
#include "core/model/sparse_optional.h"

namespace kestrow {

// One file of an outgoing session. Its text form prints thumbnail and bytes as their length.
struct SendingFile {
  FileDto file;
  FileStatus status = FileStatus::queue;
  std::optional<std::string> token;
  // The seldom given ones are kept out of line: a session holds thousands of these.
  SparseOptional<SharedBytes> thumbnail;
  SparseOptional<GalleryAsset> asset;
  std::optional<std::string> path;
  SparseOptional<SharedBytes> bytes;  // content held in memory (a text message, pasted image data)
  SparseOptional<std::string> errorMessage;

  bool operator==(const SendingFile&) const = default;
};
KESTROW_RECORD(SendingFile, (file, status, token, thumbnail, asset, path, bytes, errorMessage))

template <>
struct RecordOptions<SendingFile> : DefaultRecordOptions {
  static bool isSecret(std::string_view field) { return field == "token"; }
};

}  // namespace kestrow
