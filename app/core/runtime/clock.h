#pragma once

#include <atomic>
#include <chrono>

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

// A clock that only moves when told to. Both readings advance together.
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
  }

 private:
  std::atomic<std::chrono::system_clock::rep> _wall;
  std::atomic<std::chrono::steady_clock::rep> _steady{0};
};

inline const Clock& Clock::system() {
  static const SystemClock clock;
  return clock;
}

}  // namespace kestrow
