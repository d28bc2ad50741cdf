#pragma once

namespace kestrow {

// Which thread may touch core state.
//
// Core objects (notifiers, the preference store, the UI port) have no locks: they belong to the core
// loop. The rule checked here is: while any core loop runs in this process, only a core loop's own
// thread may change core state. While no loop runs (start-up before `CoreLoop::start`, shutdown after
// `CoreLoop::stop`, and unit tests that drive notifiers on their own thread without a loop) the one
// thread that exists owns everything, so any thread passes. A test that runs a loop goes through
// `CoreLoop::callSync` or a post, exactly as the app does.
//
// The check cannot tell two loops apart (two instances in one process both pass on either loop).
bool onCoreLoopOrNoLoopRunning();

namespace detail {
// Counted by CoreLoop: marks the calling thread as a core loop's, and counts loops that run.
void markCoreLoopThread();
void coreLoopStarted();
void coreLoopStopped();
[[noreturn]] void offCoreLoop(const char* what);
}  // namespace detail

// Debug builds stop at once when `what` runs off the core loop (see the rule above); release builds
// check nothing.
inline void assertOnCoreLoop([[maybe_unused]] const char* what) {
#ifndef NDEBUG
  if (!onCoreLoopOrNoLoopRunning()) detail::offCoreLoop(what);
#endif
}

}  // namespace kestrow
