#pragma once

#include <QTimer>
#include <chrono>

namespace kestrow {

// Gives the heap's free pages back to the system once the program has been quiet for a moment after
// work that freed much at once: the start-up (pages built, first frames, the start's own bookkeeping)
// and a large batch of files joining the selection (the host's list of paths, the queue's bookmark
// texts, the vectors the batch grew through). The C library keeps such pages for reuse, so without a
// trim an idle program stays as large as its busiest moment. GUI thread.
class HeapTrimmer {
 public:
  explicit HeapTrimmer(std::chrono::milliseconds quiet);

  // The trim follows `quiet` after the last call: a burst of calls trims once.
  void soon();

 private:
  QTimer _timer;
};

}  // namespace kestrow
