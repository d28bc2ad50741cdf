#pragma once

#include <string>

#include "core/model/file_dto.h"
#include "core/model/info_dto.h"
#include "core/model/ordered_map.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// The web share's answer to a browser's download request.
struct ReceiveRequestResponseDto {
  InfoDto info;
  std::string sessionId;
  OrderedMap<FileDto> files;

  bool operator==(const ReceiveRequestResponseDto&) const = default;
};
KESTROW_RECORD(ReceiveRequestResponseDto, (info, sessionId, files))

}  // namespace kestrow
