#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/features/account/login_ports.h"
#include "core/features/account/wechat_sdk.h"
#include "core/runtime/notifier.h"
#include "core/runtime/subscription.h"

namespace kestrow {

struct LoginPageState {
  bool consent = false;
  // The Apple log-in request runs: the blocking overlay shows.
  bool busy = false;

  bool operator==(const LoginPageState&) const = default;
};

// The log-in page: WeChat authorisation (through the maker's web log-in page where this platform has
// no WeChat SDK), the hidden Sign in with Apple, and the consent both need. Core loop only; held by
// its page, which calls open() when it shows and dispose() when it goes.
class LoginPageFlow : public Notifier<LoginPageState>, public std::enable_shared_from_this<LoginPageFlow> {
 public:
  static constexpr const char* wechatScope = "snsapi_userinfo";

  // `closesPhonePage`: opened from the phone log-in page, which goes with this page.
  LoginPageFlow(LoginDeps deps, WeChatSdk& wechat, AppleSignIn& apple, bool closesPhonePage);

  void open();
  void dispose();

  void toggleConsent();
  // Consent given on the page or in the consent sheet; false stops the log-in.
  boost::asio::awaitable<bool> checkInfo();
  // The WeChat button.
  void wechatLogin();
  boost::asio::awaitable<void> runWechatLogin();
  // A response of the WeChat SDK: only the answer to this page's own request counts.
  void onWeChatResponse(const WeChatResponse& response);
  boost::asio::awaitable<void> finishWechatLogin(std::string code);
  // The (hidden) Apple button.
  void appleLogin();
  boost::asio::awaitable<void> runAppleLogin();
  boost::asio::awaitable<void> finishAppleLogin(AppleCredential credential);
  void openDocument(int which);
  // The back arrow, the platform's back action, and a finished log-in.
  void close();

  // The state sent with the pending authorisation request; empty when none is pending.
  const std::string& pendingState() const { return _pendingState; }

 private:
  std::string text(std::string_view key) const { return _deps.texts(key); }

  LoginDeps _deps;
  WeChatSdk& _wechat;
  AppleSignIn& _apple;
  bool _closesPhonePage;
  bool _closed = false;
  // A fresh random value per request: a response carrying any other state is not ours.
  std::string _pendingState;
  Subscription _listener;
};

}  // namespace kestrow
