#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "core/features/account/login_ports.h"
#include "core/features/account/one_click_sdk.h"

namespace kestrow {

// The carrier's one-click log-in: configured and initialised once at start-up, then it reacts to the
// SDK's events. A one-click token is exchanged for a user; a refused one leads to the phone log-in
// page; the SDK page's own buttons lead to the log-in page. One per process, built by the account
// feature; core loop only.
class OneClickLoginUtils : public std::enable_shared_from_this<OneClickLoginUtils> {
 public:
  // The application's id at the SDK vendor.
  static constexpr const char* appId = "tepmoras";
  static constexpr int preLoginTimeoutSeconds = 8;
  // An initialisation that does not answer success is tried again after this pause, this often.
  static constexpr std::chrono::seconds initRetryPause{2};
  static constexpr int initAttempts = 3;
  static constexpr int successCode = 1000;
  static constexpr int cancelledCode = 1011;
  static constexpr const char* otherButton = "other_custom_button";
  static constexpr const char* wechatButton = "wx_button";
  static constexpr const char* closeButton = "close_custom_button";
  static constexpr std::chrono::milliseconds otherButtonClosePause{300};

  OneClickLoginUtils(LoginDeps deps, OneClickSdk& sdk);

  // Once per process, at the end of the start's configuration step.
  void setUp();
  void finishAuthControllerCompletion() { _sdk.finishAuthController(); }

  void onOneKeyResult(const OneClickResult& result);
  boost::asio::awaitable<void> flashLogin(std::string token);
  void onCustomClick(const std::string& controlId);

 private:
  void oneKeyLoginInit();
  boost::asio::awaitable<void> retryInit();
  boost::asio::awaitable<void> closeSdkPageLater();

  LoginDeps _deps;
  OneClickSdk& _sdk;
  bool _setUp = false;
  int _initAttempt = 0;
};

}  // namespace kestrow
