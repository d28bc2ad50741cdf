#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrow {

// What a carrier's one-click-login SDK answers to its initialisation and reports as a log-in result.
struct OneClickResult {
  int code = 0;
  std::string message;
  int innerCode = 0;
  std::string innerDesc;
  std::optional<std::string> token;
};

// The events the SDK reports once its listeners are registered.
struct OneClickListeners {
  std::function<void(const std::string& url, const std::string& name)> privacyClick;
  std::function<void(int type, int code, const std::string& message)> pageAction;
  std::function<void(const std::string& controlId)> customClick;
  std::function<void(const OneClickResult&)> oneKeyResult;
};

// A carrier's one-click-login SDK, in the order the application calls it. Core loop only; answers
// and events arrive on the core loop.
class OneClickSdk {
 public:
  virtual ~OneClickSdk() = default;
  virtual void create() = 0;
  virtual void setProcessCheck(bool on) = 0;
  virtual void setLoadingVisible(bool visible) = 0;
  virtual void setPrivacyChecked(bool checked) = 0;
  virtual void clearPreLoginCache() = 0;
  virtual void setPreLoginTimeout(int seconds) = 0;
  virtual void getOperatorInfo(std::function<void(const std::string&)> done) = 0;
  virtual void setListeners(OneClickListeners listeners) = 0;
  virtual void init(const std::string& appId, std::function<void(const OneClickResult&)> done) = 0;
  // Closes the SDK's own log-in page.
  virtual void finishAuthController() = 0;
};

// No carrier SDK exists for the desktop: every call fails and is logged, the initialisation never
// answers, and no event ever arrives.
class UnavailableOneClickSdk final : public OneClickSdk {
 public:
  void create() override { fail("create"); }
  void setProcessCheck(bool) override { fail("setProcessCheck"); }
  void setLoadingVisible(bool) override { fail("setLoadingVisible"); }
  void setPrivacyChecked(bool) override { fail("setPrivacyChecked"); }
  void clearPreLoginCache() override { fail("clearPreLoginCache"); }
  void setPreLoginTimeout(int) override { fail("setPreLoginTimeout"); }
  void getOperatorInfo(std::function<void(const std::string&)>) override { fail("getOperatorInfo"); }
  void setListeners(OneClickListeners) override { fail("setListeners"); }
  void init(const std::string&, std::function<void(const OneClickResult&)>) override { fail("init"); }
  void finishAuthController() override { fail("finishAuthController"); }

 private:
  // The first call of a run is a warning; the set-up's other calls only say which they were.
  void fail(const char* call);
  bool _warned = false;
};

}  // namespace kestrow
