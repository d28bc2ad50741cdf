#include "core/runtime/core_loop_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kestrow {
namespace {

std::atomic<int> runningLoops{0};
thread_local bool isCoreLoopThread = false;

}  // namespace

bool onCoreLoopOrNoLoopRunning() {
  return isCoreLoopThread || runningLoops.load(std::memory_order_acquire) == 0;
}

namespace detail {

void markCoreLoopThread() {
  isCoreLoopThread = true;
}

void coreLoopStarted() {
  runningLoops.fetch_add(1, std::memory_order_acq_rel);
}

void coreLoopStopped() {
  runningLoops.fetch_sub(1, std::memory_order_acq_rel);
}

void offCoreLoop(const char* what) {
  // Not through the logger: its sinks may be what is being misused, and this must reach the developer.
  std::fprintf(stderr, "%s ran off the core loop while a core loop was running\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace detail
}  // namespace kestrow
