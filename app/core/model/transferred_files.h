#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/model/file_dto.h"

namespace kestrow {

// The files of a finished transfer, as the event that shows the history tab carries them. They are
// listed only when asked for: a session of thousands keeps its own table, shared, instead of a second
// list made for an event that is mostly passed on.
class TransferredFiles {
 public:
  explicit TransferredFiles(std::function<std::vector<FileDto>()> list) : _list(std::move(list)) {}
  static std::shared_ptr<const TransferredFiles> of(std::vector<FileDto> files) {
    return std::make_shared<const TransferredFiles>([files = std::move(files)] { return files; });
  }

  std::vector<FileDto> list() const { return _list ? _list() : std::vector<FileDto>(); }

 private:
  std::function<std::vector<FileDto>()> _list;
};

}  // namespace kestrow
