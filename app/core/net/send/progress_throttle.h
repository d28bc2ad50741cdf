#pragma once

#include <chrono>
#include <optional>

#include "core/runtime/clock.h"

namespace kestrow {

// Lets a progress value through only when `interval` has passed since the last one that got
// through; the first report of a transfer waits a full interval too, so a short transfer publishes
// nothing but its final value.
class ProgressThrottle {
 public:
  ProgressThrottle(const Clock& clock, std::chrono::milliseconds interval)
      : _clock(clock), _interval(interval), _last(clock.steadyNow()) {}

  bool due() {
    const auto now = _clock.steadyNow();
    if (now - _last < _interval) return false;
    _last = now;
    return true;
  }

 private:
  const Clock& _clock;
  std::chrono::milliseconds _interval;
  std::chrono::steady_clock::time_point _last;
};

}  // namespace kestrow
