#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>

#include "core/runtime/clock.h"

namespace kestrow {

// Waits `delay` of `clock`'s steady time on the calling coroutine's executor: on the system's timers
// for the real clock, until advance() moves a FakeClock far enough. A delay of zero or less still
// lets other work of the executor run first, as a timer that is due at once does.
boost::asio::awaitable<void> sleepFor(const Clock& clock, std::chrono::milliseconds delay);

}  // namespace kestrow
