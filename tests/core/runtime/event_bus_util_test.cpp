/*
 * Checks that the bus delivers each fired event later, through the executor each listener named,
 * in firing order. A listener cancelled before delivery, or added after a fire, gets nothing. A
 * listener running on the core loop may fire again from inside its own handler. ManualExecutor
 * holds deliveries until a test drains them, so the test decides when they run.
 */
#include "core/runtime/event_bus_util.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/runtime/core_loop.h"

namespace kestrow {
namespace {

// An executor that queues tasks until the test drains them, like an event loop's later turn.
struct ManualExecutor {
  // The queue is shared, so every executor handed out by executor() pushes into the same queue
  // that drain() empties, even after copies.
  std::shared_ptr<std::deque<Task>> tasks = std::make_shared<std::deque<Task>>();
  Executor executor() {
    return [tasks = tasks](Task t) { tasks->push_back(std::move(t)); };
  }
  // Runs tasks front to back until none remain, including any that a task queues while it runs.
  // Each task is moved out and popped before it runs, so a task that pushes more does not disturb
  // the one running.
  void drain() {
    while (!tasks->empty()) {
      auto t = std::move(tasks->front());
      tasks->pop_front();
      t();
    }
  }
};

TEST(EventBus, events_arrive_later_in_firing_order_on_each_subscriber) {
  EventBusUtil bus;
  ManualExecutor gui, core;
  std::vector<std::string> guiSeen, coreSeen;
  auto a = bus.listener(gui.executor(), [&](const AnyEvent& e) { guiSeen.push_back(e.name); });
  auto b = bus.listener(core.executor(), [&](const AnyEvent& e) { coreSeen.push_back(e.name); });

  // After these fires neither listener has run yet; only draining each executor delivers the
  // events.
  bus.fire({events::showHistoryPage, std::any(42)});
  bus.fire({events::refreshChatPage, {}});
  EXPECT_TRUE(guiSeen.empty()) << "firing never runs a subscriber inside the call";

  gui.drain();
  core.drain();
  const std::vector<std::string> expected = {events::showHistoryPage, events::refreshChatPage};
  EXPECT_EQ(guiSeen, expected);
  EXPECT_EQ(coreSeen, expected);
}

TEST(EventBus, cancelled_or_late_subscribers_miss_events) {
  EventBusUtil bus;
  ManualExecutor exec;
  int early = 0, late = 0;
  auto s = bus.listener(exec.executor(), [&](const AnyEvent&) { ++early; });
  bus.fire({events::closeReceivePage, {}});
  // Cancelling between the fire and the drain is enough to miss the event.
  s.reset();  // cancelled before delivery
  auto l = bus.listener(exec.executor(), [&](const AnyEvent&) { ++late; });
  exec.drain();
  EXPECT_EQ(early, 0);
  EXPECT_EQ(late, 0) << "an event fired before subscribing is lost";
}

TEST(EventBus, subscriber_runs_on_the_core_loop_it_named_and_may_fire_again) {
  EventBusUtil bus;
  CoreLoop loop;
  loop.start();
  std::promise<std::string> second;
  bool onLoop = false;
  auto s = bus.listener(loop.executor(), [&](const AnyEvent& e) {
    onLoop = loop.isLoopThread();
    if (e.name == events::showHistoryPage) {
      // This second fire, made from inside the handler, comes back to this same listener on the
      // loop with the first payload. It then completes the promise as "name:7".
      bus.fire({events::showHistoryPageReceived, e.payload});
    } else {
      second.set_value(e.name + ":" + std::to_string(std::any_cast<int>(e.payload)));
    }
  });
  bus.fire({events::showHistoryPage, std::any(7)});
  auto f = second.get_future();
  // The wait is bounded so that a lost delivery fails the test instead of hanging it.
  ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(f.get(), std::string(events::showHistoryPageReceived) + ":7");
  EXPECT_TRUE(onLoop);
  loop.stop();
}

}  // namespace
}  // namespace kestrow
