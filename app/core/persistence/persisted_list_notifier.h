#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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

  // The current list, with the additions still held back for the next publication.
  const std::shared_ptr<const List>& state() {
    publishHeld();
    return Notifier<List>::state();
  }

  // Writes an addition that is still waiting for its write-behind, now (shutdown).
  void flush() {
    publishHeld();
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
    publishHeld();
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

  // Additions in bursts (a folder of small files, one entry each) would rewrite the whole list once
  // per entry and, a list being immutable once published, copy it once per entry. With a scheduler,
  // the list is stored once per `delay` for all additions made meanwhile, and `flush` writes what is
  // left at shutdown. The first addition of a burst is published at once; the ones that follow
  // within `delay` are published together when it ends. `state()` always includes them.
  void setWriteBehind(Scheduler scheduler, std::chrono::milliseconds delay,
                      std::function<void(const List&)> store) {
    _scheduler = std::move(scheduler);
    _delay = delay;
    _store = std::move(store);
  }

  // Puts `entry` first and keeps at most `limit` entries.
  template <class Store>
  void commitAddition(T entry, std::size_t limit, Store&& store) {
    if (!_scheduler) {
      commit(
          [&](const List& current) -> std::optional<List> {
            return prepended(current, std::vector<T>{entry}, limit);
          },
          std::forward<Store>(store));
      return;
    }
    _limit = limit;
    if (_windowOpen) {
      // The list keeps only the newest `limit`: older held ones would be cut anyway.
      _held.push_back(std::move(entry));
      if (_held.size() > limit) _held.pop_front();
    } else {
      this->setState(prepended(*Notifier<List>::state(), std::vector<T>{std::move(entry)}, limit));
    }
    _pending = true;
    if (_windowOpen) return;
    _windowOpen = true;
    _scheduler(_delay, [this, alive = _alive] {
      if (!*alive) return;
      _windowOpen = false;
      flush();
    });
  }

 private:
  // `added` (oldest first) before `current`, newest first, cut to `limit`.
  template <class Added>
  static List prepended(const List& current, Added added, std::size_t limit) {
    List next;
    next.reserve(std::min(current.size() + added.size(), limit));
    for (auto it = added.rbegin(); it != added.rend() && next.size() < limit; ++it) {
      next.push_back(std::move(*it));
    }
    for (const auto& e : current) {
      if (next.size() >= limit) break;
      next.push_back(e);
    }
    return next;
  }

  void publishHeld() {
    if (_held.empty()) return;
    auto added = std::exchange(_held, {});
    this->setState(prepended(*Notifier<List>::state(), std::move(added), _limit));
  }

  Scheduler _scheduler;
  std::deque<T> _held;  // additions of the running window, oldest first, at most `_limit`
  std::size_t _limit = 0;
  bool _windowOpen = false;
  std::chrono::milliseconds _delay{0};
  std::function<void(const List&)> _store;
  bool _pending = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
