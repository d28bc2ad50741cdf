#pragma once

#include <functional>
#include <utility>

namespace kestrow {

// Cancels a subscription when reset or destroyed. Move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      _cancel = std::exchange(other._cancel, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset() {
    if (auto cancel = std::exchange(_cancel, nullptr)) cancel();
  }
  // Keeps the subscription for the life of the subscribed object; nothing cancels it.
  void release() { _cancel = nullptr; }

 private:
  std::function<void()> _cancel;
};

}  // namespace kestrow
