#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/runtime/core_loop_thread.h"
#include "core/runtime/subscription.h"

namespace kestrow {

// Holds one immutable state and replaces it whole. Listeners only ever see complete new states.
// Lives on one thread (the core loop; debug builds check it, see core_loop_thread.h). StateMirror
// carries snapshots to the GUI.
template <class T>
class Notifier {
 public:
  using Listener = std::function<void(const std::shared_ptr<const T>&)>;

  explicit Notifier(T initial = T{}) : _state(std::make_shared<const T>(std::move(initial))) {}
  virtual ~Notifier() { *_alive = false; }
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  const std::shared_ptr<const T>& state() const { return _state; }
  // False once this notifier is gone: objects that may outlive it (a coroutine, a request handler)
  // look here before they touch it.
  std::shared_ptr<const bool> aliveFlag() const { return _alive; }

  // The last published state, readable from any thread: a mirror starts from it instead of waiting
  // for the core loop. The state itself is immutable, so sharing the pointer is enough.
  std::shared_ptr<const T> published() const {
    std::lock_guard lock(_publishedMutex);
    return _published;
  }

  void setState(T next) { setState(std::make_shared<const T>(std::move(next))); }
  void setState(std::shared_ptr<const T> next) {
    assertOnCoreLoop("Notifier::setState");
    _state = std::move(next);
    {
      std::lock_guard lock(_publishedMutex);
      _published = _state;
    }
    // The listeners of this moment: one may subscribe or cancel while being notified, which replaces
    // the table and leaves this one as it is. One cancelled meanwhile is not called any more.
    const auto listeners = _listeners;
    auto snapshot = _state;
    for (const auto& [id, listener] : *listeners) {
      if (_listeners == listeners || _listeners->count(id)) listener(snapshot);
    }
  }

  // Changes a copy of the current state and publishes it.
  template <class Fn>
  void update(Fn&& change) {
    T copy = *_state;
    change(copy);
    setState(std::move(copy));
  }

  Subscription subscribe(Listener listener, bool fireImmediately = false) {
    const int id = _nextId++;
    auto listeners = std::make_shared<Listeners>(*_listeners);
    listeners->emplace(id, std::move(listener));
    _listeners = listeners;
    if (fireImmediately) listeners->at(id)(_state);
    return Subscription([this, id, alive = _alive] {
      if (!*alive || !_listeners->count(id)) return;
      auto rest = std::make_shared<Listeners>(*_listeners);
      rest->erase(id);
      _listeners = std::move(rest);
    });
  }

 private:
  std::shared_ptr<const T> _state;
  // A copy of `_state` for other threads; `_state` itself is only ever touched on the core loop.
  mutable std::mutex _publishedMutex;
  std::shared_ptr<const T> _published = _state;
  using Listeners = std::map<int, Listener>;
  // Replaced whole on every change, so that a state change, by far the more frequent, notifies
  // without copying it.
  std::shared_ptr<const Listeners> _listeners = std::make_shared<const Listeners>();
  int _nextId = 1;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A notifier whose changes are action objects: `dispatch` runs the action's reducer on the current
// state and publishes the result. An action is any type with `T reduce(const T&) const`.
template <class T>
class ReduxNotifier : public Notifier<T> {
 public:
  using Notifier<T>::Notifier;

  template <class Action>
  void dispatch(const Action& action) {
    this->setState(action.reduce(*this->state()));
  }
};

}  // namespace kestrow
