/*
 * Tests the home page controller's tab switching and analytics, the back-press exit gate and the
 * unread badge. The fixture gives the controller two hooks. Posted tasks go into a deque that
 * drain() runs in order. Delayed tasks are only recorded with their delay, so a test fires a timer
 * by calling it itself.
 */
#include "core/features/home/home_page_controller.h"

#include <gtest/gtest.h>

#include <deque>

namespace kestrow {
namespace {

// Records each analytics call as one string of kind, page and control, so a test compares the
// whole sequence at once.
struct RecordingAnalytics : AnalyticsRecorder {
  std::vector<std::string> events;
  void click(const std::string& p, const std::string& c) override {
    events.push_back("click " + p + " " + c);
  }
  void addClick(const std::string& p, const std::string& c) override {
    events.push_back("add " + p + " " + c);
  }
  void pageShow(const std::string& p) override { events.push_back("show " + p); }
  void pageHide(const std::string& p) override { events.push_back("hide " + p); }
};

struct Fixture {
  RecordingAnalytics analytics;
  EventBusUtil bus;
  std::deque<Task> tasks;
  std::vector<std::pair<std::chrono::milliseconds, Task>> timers;
  HomePageController controller{
      analytics, bus, [this](Task t) { tasks.push_back(std::move(t)); },
      [this](std::chrono::milliseconds d, Task t) { timers.emplace_back(d, std::move(t)); }};
  // Runs queued tasks oldest first until none remain, including any that the running tasks queue.
  void drain() {
    while (!tasks.empty()) {
      auto t = std::move(tasks.front());
      tasks.pop_front();
      t();
    }
  }
};

TEST(HomePageController, every_switch_is_reported_twice_even_to_the_current_tab) {
  Fixture f;
  f.controller.dispatch({HomeTab::receive});
  f.controller.dispatch({HomeTab::msg});
  f.controller.dispatch({HomeTab::setting});
  EXPECT_EQ(f.controller.state()->currentTab, HomeTab::setting);
  // receive and msg each give a click and then an add; setting gives only an add.
  const std::vector<std::string> expected = {"click 导航栏 接收页", "add 首页 接收_tab",
                                             "click 导航栏 聊天页", "add 首页 聊天_tab", "add 首页 设置_tab"};
  EXPECT_EQ(f.analytics.events, expected);
}

TEST(HomePageController, show_history_event_switches_now_and_confirms_a_second_later) {
  Fixture f;
  std::vector<std::string> seen;
  std::deque<Task> listenerTasks;
  // The listener's tasks go to their own queue, which the test runs only after firing the timer.
  auto s = f.bus.listener(
      [&](Task t) { listenerTasks.push_back(std::move(t)); },
      [&](const AnyEvent& e) {
        if (e.name == events::showHistoryPageReceived)
          seen.push_back(std::to_string(std::any_cast<std::vector<std::string>>(e.payload).size()));
      });
  f.bus.fire({events::showHistoryPage, std::vector<std::string>{"a.txt", "b.txt"}});
  f.bus.fire({"SOMETHING_ELSE", {}});
  f.drain();
  EXPECT_EQ(f.controller.state()->currentTab, HomeTab::history);
  ASSERT_EQ(f.timers.size(), 1u);
  EXPECT_EQ(f.timers[0].first, std::chrono::milliseconds(1000));
  // Calling the recorded task by hand takes the place of the one-second wait.
  f.timers[0].second();
  while (!listenerTasks.empty()) {
    listenerTasks.front()();
    listenerTasks.pop_front();
  }
  // One confirmation, whose payload holds both file names.
  EXPECT_EQ(seen, std::vector<std::string>{"2"});
}

TEST(BackPressGate, second_press_within_two_seconds_exits) {
  struct Case {
    std::vector<int> pauses;  // milliseconds before each press after the first
    bool exits;
  };
  // Each gap is measured from the previous press. 2000 ms still exits and 2001 does not. In {3000,
  // 500} the late second press is too late, but the third comes 500 ms after it and exits.
  const std::vector<Case> cases = {
      {{1000}, true}, {{2000}, true}, {{2001}, false}, {{3000, 3000}, false}, {{3000, 500}, true}};
  for (const auto& c : cases) {
    FakeClock clock;
    BackPressGate gate(clock);
    EXPECT_FALSE(gate.press());
    bool exited = false;
    for (int pause : c.pauses) {
      clock.advance(std::chrono::milliseconds(pause));
      exited = gate.press();
    }
    EXPECT_EQ(exited, c.exits);
  }
}

TEST(UnreadBadge, count_text_and_width_follow_the_thresholds) {
  EXPECT_FALSE(unreadBadge(0));
  // Zero gives no badge. Among the checked counts, single digits get width 20, two digits width
  // 25, and 100 or 150 show 99+ at width 30.
  const std::vector<std::tuple<int, std::string, int>> cases = {
      {7, "7", 20},   {9, "9", 20},     {10, "10", 25},  {42, "42", 25},
      {99, "99", 25}, {100, "99+", 30}, {150, "99+", 30}};
  for (const auto& [count, text, width] : cases) {
    auto badge = unreadBadge(count);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text, text);
    EXPECT_EQ(badge->width, width);
  }
}

}  // namespace
}  // namespace kestrow
