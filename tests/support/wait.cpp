/*
 * Polls the condition about once a millisecond until it holds or the steady-clock deadline passes,
 * checking it once before the first sleep.
 */
#include "support/wait.h"

#include <thread>

namespace kestrow::testing {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kestrow::testing
