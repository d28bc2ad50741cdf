#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "core/runtime/subscription.h"

namespace kestrow {

// The messages of one worker as the core loop sees them: kept until the first subscriber arrives and
// delivered to it then; after that a message reaches whoever is subscribed at that moment, and is
// dropped when nobody is. Used on one thread only.
template <class T>
class MessageBroadcast {
 public:
  using Listener = std::function<void(const T&)>;

  void add(const T& message) {
    if (!_hadSubscriber) {
      _buffer.push_back(message);
      return;
    }
    auto listeners = _listeners;  // a listener may cancel itself or subscribe others
    for (auto& [id, listener] : listeners) {
      if (_listeners.count(id)) listener(message);
    }
  }

  Subscription subscribe(Listener listener) {
    const int id = _nextId++;
    _listeners.emplace(id, std::move(listener));
    if (!_hadSubscriber) {
      _hadSubscriber = true;
      while (!_buffer.empty() && _listeners.count(id)) {
        T message = std::move(_buffer.front());
        _buffer.pop_front();
        _listeners.at(id)(message);
      }
      _buffer.clear();
    }
    return Subscription([alive = std::weak_ptr<bool>(_alive), this, id] {
      if (alive.lock()) _listeners.erase(id);
    });
  }

  std::size_t subscriberCount() const { return _listeners.size(); }

 private:
  std::map<int, Listener> _listeners;
  std::deque<T> _buffer;
  bool _hadSubscriber = false;
  int _nextId = 1;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
