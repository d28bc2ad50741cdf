#pragma once

#include <chrono>

namespace kestrow {

// The in-app web page's progress bar. While a page loads the bar creeps on its own (there is no real
// progress to show): quickly to one half, then slower and slower up to just above 0.7, where it waits
// for the page to finish. A finished page shows an almost full bar for a moment, then none.
class WebPageProgress {
 public:
  static constexpr std::chrono::milliseconds stepInterval{30};
  static constexpr std::chrono::milliseconds finishedPause{300};

  double value() const { return _value; }
  // What the bar shows: a complete page shows no bar at all.
  double shown() const { return _value >= 1.0 ? 0.0 : _value; }

  // One creep step; true when another step is due `stepInterval` later.
  bool step();
  // The page finished: the bar fills almost to the end; `settle` follows after `finishedPause`.
  void finished() { _value = 0.99; }
  void settle() { _value = 1.0; }
  // The page goes: the creep ends at its next step.
  void close() { _value = 1.0; }

 private:
  double _value = 0.0;
};

}  // namespace kestrow
