#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/runtime/logger.h"
#include "core/runtime/notifier.h"
#include "core/runtime/scheduler.h"

namespace kestrow {

// A notifier of one stored list whose actions store the new list before publishing it.
template <class T>
class PersistedListNotifier : public Notifier<std::vector<T>> {
 public:
  using List = std::vector<T>;
  using Notifier<List>::Notifier;

  ~PersistedListNotifier() override { *_alive = false; }

  // Writes an addition that is still waiting for its write-behind, now (shutdown).
  void flush() {
    if (!_pending) return;
    _pending = false;
    try {
      _store(*this->state());
    } catch (const std::exception& e) {
      Logger::named("Persistence").warning("Storing a list failed", e.what());
    }
  }

 protected:
  // `change` maps the current list to the new one, or to none for "nothing to do". The new list is
  // stored, then published. Should the state have moved on while the store was written, the change
  // is applied again to that newer state, so concurrent actions never drop each other's entries. A
  // failing store throws and leaves the state as it was.
  template <class Change, class Store>
  void commit(Change&& change, Store&& store) {
    for (;;) {
      const auto base = this->state();
      std::optional<List> next = change(*base);
      if (!next) return;
      store(*next);
      if (this->state() == base) {
        _pending = false;  // the whole current list is stored now
        this->setState(std::move(*next));
        return;
      }
    }
  }

  // Additions in bursts (a folder of small files, one history entry each) would rewrite the whole
  // list once per entry. With a scheduler, an addition is published at once and the list is stored
  // once per `delay` for all additions made meanwhile; `flush` writes what is left at shutdown.
  void setWriteBehind(Scheduler scheduler, std::chrono::milliseconds delay,
                      std::function<void(const List&)> store) {
    _scheduler = std::move(scheduler);
    _delay = delay;
    _store = std::move(store);
  }

  template <class Change, class Store>
  void commitAddition(Change&& change, Store&& store) {
    if (!_scheduler) {
      commit(std::forward<Change>(change), std::forward<Store>(store));
      return;
    }
    std::optional<List> next = change(*this->state());
    if (!next) return;
    this->setState(std::move(*next));
    if (_pending) return;
    _pending = true;
    _scheduler(_delay, [this, alive = _alive] {
      if (*alive) flush();
    });
  }

 private:
  Scheduler _scheduler;
  std::chrono::milliseconds _delay{0};
  std::function<void(const List&)> _store;
  bool _pending = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
