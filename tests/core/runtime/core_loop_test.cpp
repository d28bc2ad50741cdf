#include "core/runtime/core_loop.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

namespace kestrow {
namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST(CoreLoop, runs_what_is_posted_in_order_and_outlives_a_handler_that_throws) {
  CoreLoop loop;
  loop.start();
  std::vector<int> seen;
  for (int i = 0; i < 1000; ++i) loop.post([&seen, i] { seen.push_back(i); });
  loop.post([] { throw std::runtime_error("a handler that fails"); });
  EXPECT_EQ(loop.callSync([&] { return seen.size(); }), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
  loop.stop();
}

TEST(CoreLoop, stops_at_once_right_after_work_and_after_a_long_sleep) {
  for (const auto pause : {0ms, 50ms}) {
    CoreLoop loop;
    loop.start();
    loop.callSync([] {});
    std::this_thread::sleep_for(pause);
    loop.stop();
    EXPECT_FALSE(loop.running());
  }
}

// Events spaced wider than the loop's look-out for the next one: it sleeps between them at once, so
// an idle app's timers cost no more than their handlers. (A wide look-out, so that a loop that kept
// looking out after every event would stand out from any load on the machine.)
TEST(CoreLoop, sparse_events_do_not_keep_the_loop_busy) {
  CoreLoop loop(20ms);
  loop.start();
  // Events in quick succession first: the loop is looking out when the sparse ones begin.
  for (int i = 0; i < 3; ++i) loop.callSync([] {});
  const auto cpuBefore = loop.callSync([] { return threadCpuTime(); });
  constexpr int ticks = 10;
  std::promise<void> done;
  boost::asio::steady_timer timer(loop.context());
  int fired = 0;
  std::function<void()> arm = [&] {
    timer.expires_after(30ms);
    timer.async_wait([&](const boost::system::error_code&) {
      if (++fired == ticks) {
        done.set_value();
      } else {
        arm();
      }
    });
  };
  loop.post([&] { arm(); });
  done.get_future().wait();
  const auto cpu = loop.callSync([] { return threadCpuTime(); }) - cpuBefore;
  loop.stop();
  // Looking out for 20 ms after each tick would cost 200 ms.
  EXPECT_LT(cpu, 50ms) << std::chrono::duration<double, std::milli>(cpu).count() << " ms";
}

}  // namespace
}  // namespace kestrow
