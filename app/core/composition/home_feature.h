#pragma once

#include <memory>

#include "core/features/home/home_page_controller.h"
#include "core/maker/analytics_recorder.h"
#include "core/maker/forwarding_analytics.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

// The home page: its controller (tabs, life cycle) and the analytics it reports to.
class HomeFeature {
 public:
  // Nothing runs on the loop yet when this is built at start-up.
  explicit HomeFeature(CoreLoop& loop)
      : _controller(_analytics, EventBusUtil::getInstance(), loop.executor(), loop.scheduler()) {}

  HomePageController& controller() { return _controller; }
  AnalyticsRecorder& analytics() { return _analytics; }
  // Reports reach nothing until the maker's analytics client is attached here.
  ForwardingAnalytics& analyticsSwitch() { return _analytics; }

 private:
  ForwardingAnalytics _analytics;
  HomePageController _controller;
};

}  // namespace kestrow
