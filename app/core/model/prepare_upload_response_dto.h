#pragma once

#include <string>

#include "core/model/ordered_map.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// The answer to an accepted offer: the session id and one upload token per accepted file.
struct PrepareUploadResponseDto {
  std::string sessionId;
  OrderedMap<std::string> files;

  bool operator==(const PrepareUploadResponseDto&) const = default;
};
KESTROW_RECORD(PrepareUploadResponseDto, (sessionId, files))

// The tokens are credentials: the text form shows only the file ids.
template <>
struct RecordOptions<PrepareUploadResponseDto> : DefaultRecordOptions {
  static bool isSecret(std::string_view field) { return field == "files"; }
};

}  // namespace kestrow
