#pragma once

#include <optional>
#include <string>

#include "core/model/file_dto.h"
#include "core/model/file_status.h"
#include "core/model/record_mapper.h"
#include "core/model/sparse_optional.h"

namespace kestrow {

// One file of an incoming session.
struct ReceivingFile {
  FileDto file;
  FileStatus status = FileStatus::queue;
  bool savedToGallery = false;  // next to `status`: a session holds thousands of these
  // Good for one upload: dropped once the file is saved (or skipped), so that a session of thousands
  // of files keeps none of them at its end.
  SparseOptional<std::string> token;
  SparseOptional<std::string> desiredName;  // seldom given: out of line
  std::optional<std::string> path;
  SparseOptional<std::string> errorMessage;

  bool operator==(const ReceivingFile&) const = default;
};
KESTROW_RECORD(ReceivingFile, (file, status, token, desiredName, path, savedToGallery, errorMessage))

template <>
struct RecordOptions<ReceivingFile> : DefaultRecordOptions {
  static bool isSecret(std::string_view field) { return field == "token"; }
};

}  // namespace kestrow
