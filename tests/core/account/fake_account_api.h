/*
 * Scripted AccountApi for tests. Each override first appends a readable line describing the
 * request to `calls`, then returns the field the test set beforehand. A test therefore chooses
 * every answer and can check which requests went out, with which arguments and in what order. The
 * coroutines co_return at once, so each answer is ready as soon as the caller's coroutine is
 * resumed; uploadOaid is only recorded.
 */
#pragma once

#include <string>
#include <vector>

#include "core/features/account/account_api.h"

namespace kestrow::testing {

// The account service scripted by the test: each request answers the value set here and is written
// down (without secrets' values mattering: tests check what was sent).
class FakeAccountApi : public AccountApi {
 public:
  boost::asio::awaitable<SessionCheck> requestBasicUserInfo(std::optional<std::string> accessToken,
                                                            std::optional<std::string> userCode) override {
    calls.push_back("basic token=" + accessToken.value_or("<none>") + " code=" + userCode.value_or("<none>"));
    co_return basic;
  }
  boost::asio::awaitable<std::string> requestWxConfigPc() override {
    calls.push_back("wxConfigPc");
    co_return webLoginUrl;
  }
  boost::asio::awaitable<std::optional<WxInfoBean>> requestWxLogin(std::string code) override {
    calls.push_back("wxLogin " + code);
    co_return wxLogin;
  }
  boost::asio::awaitable<ServiceReply> requestGetSMSCode(std::string mobile) override {
    calls.push_back("smsCode " + mobile);
    // The code-sent flag takes precedence: when it is true the answer is always done, whatever
    // smsCodeReply holds.
    co_return smsCodeSent ? ServiceReply::done : smsCodeReply;
  }
  boost::asio::awaitable<std::optional<UserInfoBean>> requestSMSLogin(std::string mobile,
                                                                      std::string code) override {
    calls.push_back("smsLogin " + mobile + " " + code);
    co_return smsLogin;
  }
  boost::asio::awaitable<std::optional<UserInfoBean>> requestAppleLogin(std::string authorizationCode,
                                                                        std::string identityToken,
                                                                        std::string nickName,
                                                                        std::string userIdentifier) override {
    // The nickname is bracketed so an empty one still shows as "[]" and the fields stay separable.
    calls.push_back("apple " + authorizationCode + " " + identityToken + " [" + nickName + "] " +
                    userIdentifier);
    co_return appleLogin;
  }
  boost::asio::awaitable<std::optional<UserInfoBean>> requestFlashLogin(std::string token) override {
    // Brackets make an empty token visible: a result without a token records "flash []".
    calls.push_back("flash [" + token + "]");
    co_return flashLogin;
  }
  void uploadOaid(int kind) override { calls.push_back("oaid " + std::to_string(kind)); }

  // Defaults to unreachable, so a session check the test did not script sees a failing service
  // rather than a valid session.
  SessionCheck basic = SessionCheck::unreachable();
  std::string webLoginUrl;
  std::optional<WxInfoBean> wxLogin;
  bool smsCodeSent = false;
  // The answer when the code is not sent.
  ServiceReply smsCodeReply = ServiceReply::refused;
  std::optional<UserInfoBean> smsLogin;
  std::optional<UserInfoBean> appleLogin;
  std::optional<UserInfoBean> flashLogin;
  std::vector<std::string> calls;
};

}  // namespace kestrow::testing
