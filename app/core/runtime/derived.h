#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/runtime/notifier.h"

namespace kestrow {

// One state computed from several notifiers, so that a screen needs one mirror instead of one per
// source. It recomputes whenever a source publishes and publishes only when the result differs
// (T's equality), so listeners and mirrors never hear a change that changed nothing.
//
//   Derived<SendTabVm> vm([](const Settings& s, const Devices& d) { return SendTabVm{...}; },
//                         settings, nearby);
//
// Like every notifier it lives on the core loop; the sources must outlive it.
template <class T>
class Derived : public Notifier<T> {
 public:
  template <class Combine, class... S>
  explicit Derived(Combine combine, Notifier<S>&... sources)
      : Notifier<T>(combine(*sources.state()...)),
        _recompute([this, combine = std::move(combine), &sources...] {
          T next = combine(*sources.state()...);
          if (next == *this->state()) return;
          this->setState(std::move(next));
        }) {
    (_subscriptions.push_back(sources.subscribe([this](const auto&) { _recompute(); })), ...);
  }

  Derived(const Derived&) = delete;
  Derived& operator=(const Derived&) = delete;

 private:
  std::function<void()> _recompute;
  std::vector<Subscription> _subscriptions;
};

}  // namespace kestrow
