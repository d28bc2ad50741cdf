#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace kestrow {

// A caller's handle to end its requests early. Used on the core loop only. Cancelling runs every
// registered callback once; callbacks registered after the cancel run at once.
class CancelToken {
 public:
  void cancel() {
    if (_cancelled) return;
    _cancelled = true;
    auto callbacks = std::move(_callbacks);
    _callbacks.clear();
    for (auto& [id, callback] : callbacks) callback();
  }
  bool cancelled() const { return _cancelled; }

  std::uint64_t onCancel(std::function<void()> callback) {
    if (_cancelled) {
      callback();
      return 0;
    }
    const auto id = _nextId++;
    _callbacks.emplace(id, std::move(callback));
    return id;
  }
  void remove(std::uint64_t id) { _callbacks.erase(id); }

 private:
  bool _cancelled = false;
  std::uint64_t _nextId = 1;
  std::map<std::uint64_t, std::function<void()>> _callbacks;
};

}  // namespace kestrow
