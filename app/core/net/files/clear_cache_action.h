#pragma once

#include <functional>
#include <future>
#include <vector>

namespace kestrow {

// Removes the temporary copies and caches that picking leaves behind, once the send selection is
// empty. Each clearing is a platform service (the file dialog's copies, the photo library's cache);
// this build's pickers leave none, so the composition root passes what its platform has.
struct ClearCacheAction {
  std::vector<std::function<void()>> clearings;

  // Runs every clearing at once on a short-lived thread of its own and returns at once; the future
  // completes when all have ended. Never fails: a failing clearing is logged as a warning.
  std::future<void> dispatch() const;
};

}  // namespace kestrow
