/*
 * Implements the home page's tab controller and the back-press gate. A tab change records its
 * analytics clicks, then replaces the view model. A bus event asking for the history page switches
 * to that tab, then fires a follow-up event with the same payload one second later. The gate keeps
 * the time of the last press and compares each new press against the two-second window.
 */
#include "core/features/home/home_page_controller.h"

namespace kestrow {

HomePageController::HomePageController(AnalyticsRecorder& analytics, EventBusUtil& bus, Executor executor,
                                       Scheduler scheduler)
    : _analytics(analytics), _bus(bus), _scheduler(std::move(scheduler)) {
  _busSubscription = _bus.listener(std::move(executor), [this](const AnyEvent& e) { onEvent(e); });
}

void HomePageController::dispatch(const ChangeTabAction& action) {
  const auto& info = homeTabInfo(action.tab);
  // The settings row has an empty openedPage, so its first character is the terminator and no
  // navigation-bar click is recorded.
  if (*info.openedPage) _analytics.click("导航栏", info.openedPage);
  _analytics.addClick("首页", info.clickName);
  setState(HomePageVm{action.tab});
}

void HomePageController::onLifecycle(AppLifecycleState state) {
  if (state == AppLifecycleState::resumed) _analytics.pageShow("首页");
  if (state == AppLifecycleState::paused) _analytics.pageHide("首页");
}

void HomePageController::onEvent(const AnyEvent& event) {
  if (event.name != events::showHistoryPage) return;
  dispatch(ChangeTabAction{HomeTab::history});
  // The history tab subscribes when the switch creates it; the follow-up waits for that.
  _scheduler(std::chrono::seconds(1), [bus = &_bus, payload = event.payload] {
    bus->fire(AnyEvent{events::showHistoryPageReceived, payload});
  });
}

bool BackPressGate::press() {
  const auto now = _clock.steadyNow();
  // For example, presses at 0 s and 1.5 s make the second return true, while presses at 0 s and 3
  // s make the second return false and become the new start.
  if (_last && now - *_last <= window) return true;
  _last = now;
  return false;
}

}  // namespace kestrow
