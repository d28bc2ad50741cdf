#pragma once

#include <string>

namespace kestrow {

// Where screens and controllers report usage events. The maker's analytics client implements it;
// `NullAnalytics` drops everything (tests, and runs without the client).
class AnalyticsRecorder {
 public:
  virtual ~AnalyticsRecorder() = default;
  // A CLICK event through the short-hand helper ("导航栏" and the opened page, for example).
  virtual void click(const std::string& pageName, const std::string& clickName) = 0;
  // A CLICK event added directly to the queue.
  virtual void addClick(const std::string& pageName, const std::string& clickName) = 0;
  virtual void pageShow(const std::string& pageName) = 0;
  virtual void pageHide(const std::string& pageName) = 0;
};

class NullAnalytics final : public AnalyticsRecorder {
 public:
  void click(const std::string&, const std::string&) override {}
  void addClick(const std::string&, const std::string&) override {}
  void pageShow(const std::string&) override {}
  void pageHide(const std::string&) override {}
};

}  // namespace kestrow
