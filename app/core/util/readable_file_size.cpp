/*
 * Formats byte counts and remaining transfer time as short display strings.
 */
#include "core/util/readable_file_size.h"

#include <fmt/format.h>

namespace kestrow {

std::string asReadableFileSize(std::int64_t bytes) {
  constexpr std::int64_t kb = 1024;
  constexpr std::int64_t mb = kb * 1024;
  constexpr std::int64_t gb = mb * 1024;
  const auto value = static_cast<double>(bytes);
  if (bytes < kb) return fmt::format("{} B", bytes);
  if (bytes < mb) return fmt::format("{:.1f} KB", value / kb);
  // GB is tested before MB, so MB covers what is left: 1048576 bytes gives "1.0 MB".
  if (bytes >= gb) return fmt::format("{:.1f} GB", value / gb);
  return fmt::format("{:.1f} MB", value / mb);
}

std::string getRemainingTime(std::int64_t bytesPerSecond, std::int64_t remainingBytes) {
  if (bytesPerSecond <= 0) return "--:--";
  // Whole seconds, truncated: 125 bytes left at 1 byte per second gives "2:05".
  const std::int64_t seconds = remainingBytes / bytesPerSecond;
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace kestrow
