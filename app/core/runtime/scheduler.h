#pragma once

#include <chrono>
#include <functional>

#include "core/runtime/executor.h"

namespace kestrow {

// Runs a task once after a delay, on the loop it belongs to. Injected so that timers are testable.
using Scheduler = std::function<void(std::chrono::milliseconds delay, Task task)>;

}  // namespace kestrow
