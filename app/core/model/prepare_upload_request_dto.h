#pragma once

#include "core/model/file_dto.h"
#include "core/model/info_register_dto.h"
#include "core/model/ordered_map.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// The upload offer: the sender and its files by file id, in offer order.
struct PrepareUploadRequestDto {
  InfoRegisterDto info;
  OrderedMap<FileDto> files;

  bool operator==(const PrepareUploadRequestDto&) const = default;
};
KESTROW_RECORD(PrepareUploadRequestDto, (info, files))

}  // namespace kestrow
