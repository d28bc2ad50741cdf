#pragma once

#include <cstdint>
#include <string>

namespace kestrow {

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 GB": 1024-based steps, one decimal above bytes.
std::string asReadableFileSize(std::int64_t bytes);

// Remaining time as minutes and two-digit seconds ("2:05", "60:00"); minutes have no upper bound.
// A speed of zero or less answers "--:--" instead of dividing by it.
std::string getRemainingTime(std::int64_t bytesPerSecond, std::int64_t remainingBytes);

}  // namespace kestrow
