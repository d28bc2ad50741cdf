#include "core/runtime/core_loop_thread.h"

#include "core/runtime/core_loop_ownership.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kestrow {
namespace {

std::atomic<int> runningLoops{0};
thread_local bool isCoreLoopThread = false;
std::atomic<bool> enforced{false};

}  // namespace

bool onCoreLoopOrNoLoopRunning() {
  return !enforced.load(std::memory_order_acquire) || isCoreLoopThread ||
         runningLoops.load(std::memory_order_acquire) == 0;
}

void enforceCoreLoopOwnership(bool on) {
  enforced.store(on, std::memory_order_release);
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
