#pragma once

#include "core/features/home/home_tab.h"
#include "core/features/home/home_tab_switch.h"
#include "core/maker/analytics_recorder.h"
#include "core/runtime/clock.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/notifier.h"
#include "core/runtime/scheduler.h"

namespace kestrow {

struct HomePageVm {
  HomeTab currentTab = HomeTab::receive;
  bool operator==(const HomePageVm&) const = default;
};

struct ChangeTabAction {
  HomeTab tab;
};

enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

// Owns the current tab of the home page; the one place through which screens, server handlers and
// the sending side switch tabs. Lives on the core loop.
class HomePageController : public Notifier<HomePageVm>, public HomeTabSwitch {
 public:
  HomePageController(AnalyticsRecorder& analytics, EventBusUtil& bus, Executor executor, Scheduler scheduler);

  // Runs in full even when the tab is already current (both analytics clicks are recorded).
  void dispatch(const ChangeTabAction& action);
  void showTab(HomeTab tab) override { dispatch(ChangeTabAction{tab}); }
  void onLifecycle(AppLifecycleState state);

 private:
  void onEvent(const AnyEvent& event);

  AnalyticsRecorder& _analytics;
  EventBusUtil& _bus;
  Scheduler _scheduler;
  Subscription _busSubscription;
};

// The home page's back action: a second press within 2 s exits, a first one asks to press again.
class BackPressGate {
 public:
  static constexpr auto window = std::chrono::seconds(2);
  static constexpr const char* toast = "再按一次退出应用";

  explicit BackPressGate(const Clock& clock) : _clock(clock) {}
  // True when the application should exit now; otherwise the caller shows `toast`.
  bool press();

 private:
  const Clock& _clock;
  std::optional<std::chrono::steady_clock::time_point> _last;
};

}  // namespace kestrow
