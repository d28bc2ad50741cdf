#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace kestrow {

// Time as the core sees it. Injected so that throttles, time-outs and stamps are testable.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  virtual std::chrono::steady_clock::time_point steadyNow() const = 0;

  std::int64_t nowMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
  }

  // For a clock that is moved by hand: calls `wake` (on the thread that moves the clock) once
  // steadyNow() has reached `at`, and returns true. The real clock returns false: the system's timers
  // wait for it (see sleepFor in clock_timer.h).
  virtual bool wakeAt(std::chrono::steady_clock::time_point at, std::function<void()> wake) const {
    (void)at;
    (void)wake;
    return false;
  }

  // The real clock, shared process-wide.
  static const Clock& system();
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::now();
  }
};

// A clock that only moves when told to. Both readings advance together; advance() wakes whoever
// sleeps on this clock (sleepFor) until a time now reached.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point start =
                         std::chrono::system_clock::time_point{std::chrono::milliseconds(1'700'000'000'000)})
      : _wall(start.time_since_epoch().count()) {}

  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(_wall.load()));
  }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(_steady.load()));
  }
  template <class Rep, class Period>
  void advance(std::chrono::duration<Rep, Period> by) {
    _wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(by).count();
    _steady += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by).count();
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(_mutex);
      const auto end = _sleepers.upper_bound(_steady.load());
      for (auto it = _sleepers.begin(); it != end; ++it) due.push_back(std::move(it->second));
      _sleepers.erase(_sleepers.begin(), end);
    }
    for (auto& wake : due) wake();
  }

  bool wakeAt(std::chrono::steady_clock::time_point at, std::function<void()> wake) const override {
    {
      std::lock_guard lock(_mutex);
      if (at.time_since_epoch().count() > _steady.load()) {
        _sleepers.emplace(at.time_since_epoch().count(), std::move(wake));
        return true;
      }
    }
    wake();
    return true;
  }

  // How many wait for a later time: a test advances once the code under test sleeps.
  std::size_t sleepers() const {
    std::lock_guard lock(_mutex);
    return _sleepers.size();
  }

 private:
  std::atomic<std::chrono::system_clock::rep> _wall;
  std::atomic<std::chrono::steady_clock::rep> _steady{0};
  mutable std::mutex _mutex;
  mutable std::multimap<std::chrono::steady_clock::rep, std::function<void()>> _sleepers;
};

inline const Clock& Clock::system() {
  static const SystemClock clock;
  return clock;
}

}  // namespace kestrow
