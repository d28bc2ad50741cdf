#pragma once

#include <ranges>

#include "core/model/record_mapper.h"

namespace kestrow {

enum class FileStatus { queue, skipped, sending, failed, finished };
KESTROW_ENUM(FileStatus, queue, skipped, sending, failed, finished)

// True when every status is skipped, failed or finished; an empty range is finished.
template <std::ranges::input_range R>
requires std::same_as<std::ranges::range_value_t<R>, FileStatus>
bool isFinishedOrError(const R& statuses) {
  for (FileStatus status : statuses) {
    if (status != FileStatus::skipped && status != FileStatus::failed && status != FileStatus::finished) {
      return false;
    }
  }
  return true;
}

}  // namespace kestrow
