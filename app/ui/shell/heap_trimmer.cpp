/*
 * A single-shot timer, restarted by each soon() call, runs releaseFreeMemory once the quiet
 * interval passes.
 */
#include "shell/heap_trimmer.h"

#include "core/runtime/memory_arenas.h"

namespace kestrow {

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds quiet) {
  _timer.setSingleShot(true);
  _timer.setInterval(quiet);
  QObject::connect(&_timer, &QTimer::timeout, [] { releaseFreeMemory(); });
}

void HeapTrimmer::soon() {
  _timer.start();
}

}  // namespace kestrow
