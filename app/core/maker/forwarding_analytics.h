#pragma once

#include "core/maker/analytics_recorder.h"

namespace kestrow {

// What the screens report to before the analytics client exists (and in tests that build no client):
// nothing, until a client is attached; from then on everything goes to it.
class ForwardingAnalytics final : public AnalyticsRecorder {
 public:
  void attach(AnalyticsRecorder* target) { _target = target ? target : &_none; }

  void click(const std::string& pageName, const std::string& clickName) override {
    _target->click(pageName, clickName);
  }
  void addClick(const std::string& pageName, const std::string& clickName) override {
    _target->addClick(pageName, clickName);
  }
  void pageShow(const std::string& pageName) override { _target->pageShow(pageName); }
  void pageHide(const std::string& pageName) override { _target->pageHide(pageName); }

 private:
  NullAnalytics _none;
  AnalyticsRecorder* _target = &_none;
};

}  // namespace kestrow
