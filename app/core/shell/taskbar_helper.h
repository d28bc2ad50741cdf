#pragma once

#include <cstdint>

namespace kestrow {

enum class TaskbarProgressMode { none, indeterminate, normal, error, paused };

// Task-bar progress belongs to another desktop; the transfer pages call these without asking first.
class TaskbarHelper {
 public:
  static void setProgressBar(std::int64_t /*done*/, std::int64_t /*total*/) {}
  static void setProgressBarMode(TaskbarProgressMode /*mode*/) {}
  static void clearProgressBar() {}
};

}  // namespace kestrow
