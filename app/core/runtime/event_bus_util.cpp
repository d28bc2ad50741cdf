/*
 * Keeps subscriber entries in a mutex-guarded list. fire copies the list under the lock, then
 * posts one task per entry through that entry's executor outside the lock; all tasks share one
 * event, and each checks its entry's active flag when it runs.
 */
#include "core/runtime/event_bus_util.h"

#include <atomic>

namespace kestrow {

EventBusUtil& EventBusUtil::getInstance() {
  static EventBusUtil* bus = new EventBusUtil();  // lives as long as the process; nothing closes it
  return *bus;
}

void EventBusUtil::fire(AnyEvent event) {
  std::vector<Entry> entries;
  {
    std::lock_guard lock(_mutex);
    entries = _entries;
  }
  auto shared = std::make_shared<const AnyEvent>(std::move(event));
  for (auto& entry : entries) {
    entry.executor([shared, listener = entry.listener, active = entry.active] {
      if (active->load()) (*listener)(*shared);
    });
  }
}

Subscription EventBusUtil::listener(Executor executor, Listener listener) {
  auto active = std::make_shared<std::atomic<bool>>(true);
  auto shared = std::make_shared<Listener>(std::move(listener));
  {
    std::lock_guard lock(_mutex);
    _entries.push_back({std::move(executor), shared, active});
  }
  // The flag is cleared first, so tasks already posted skip the listener; the entry is then found
  // by its listener's address.
  return Subscription([this, active, raw = shared.get()] {
    active->store(false);
    std::lock_guard lock(_mutex);
    std::erase_if(_entries, [raw](const Entry& e) { return e.listener.get() == raw; });
  });
}

}  // namespace kestrow
