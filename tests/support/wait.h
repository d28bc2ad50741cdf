#pragma once

#include <chrono>
#include <functional>

namespace kestrow::testing {

// Polls a condition that another thread makes true; false when it did not hold within `limit`.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10'000));

}  // namespace kestrow::testing
