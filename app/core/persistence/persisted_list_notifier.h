#pragma once

#include <optional>
#include <vector>

#include "core/runtime/notifier.h"

namespace kestrow {

// A notifier of one stored list whose actions store the new list before publishing it.
template <class T>
class PersistedListNotifier : public Notifier<std::vector<T>> {
 public:
  using List = std::vector<T>;
  using Notifier<List>::Notifier;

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
        this->setState(std::move(*next));
        return;
      }
    }
  }
};

}  // namespace kestrow
