#pragma once

#include <cstdint>
#include <string>

#include "core/model/record_mapper.h"

namespace kestrow {

// How the history and progress screens describe a file to send again.
struct FileInfo {
  std::string name;
  std::int64_t size = 0;
  std::string uri;                // the file's path
  std::int64_t lastModified = 0;  // milliseconds since the Unix epoch

  bool operator==(const FileInfo&) const = default;
};
KESTROW_RECORD(FileInfo, (name, size, uri, lastModified))

}  // namespace kestrow
