#pragma once

#include <functional>

namespace kestrow {

// Where a callback runs: the core loop, the GUI thread, or inline in tests. Posting never runs the
// task inside the call.
using Task = std::function<void()>;
using Executor = std::function<void(Task)>;

}  // namespace kestrow
