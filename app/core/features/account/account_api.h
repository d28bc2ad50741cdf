#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/features/account/basic_user_info.h"
#include "core/persistence/user_info_bean.h"

namespace kestrow {

// What the account service said about a session. Only `rejected` ends a session: a service that
// cannot be reached, times out or fails on its side says nothing about the session, and logging out
// then would end every session whenever the service is down.
struct SessionCheck {
  enum class Outcome {
    valid,        // the service answered the user's record
    rejected,     // the service answered and refused the session (an error envelope, 401/403)
    unreachable,  // offline, no answer, a time-out, a server error, an answer that is not an envelope
  };
  Outcome outcome = Outcome::unreachable;
  std::optional<BasicUserInfo> info;  // set exactly when `valid`

  static SessionCheck valid(BasicUserInfo info) { return {Outcome::valid, std::move(info)}; }
  static SessionCheck rejected() { return {Outcome::rejected, std::nullopt}; }
  static SessionCheck unreachable() { return {Outcome::unreachable, std::nullopt}; }
};

// How the service took a request whose answer the screen acts on.
enum class ServiceReply {
  done,         // the service did what was asked
  refused,      // the service answered and said no (its message, when it gave one, was shown)
  unreachable,  // offline, no answer, a time-out, a server error, an answer that is not an envelope
};

// The maker's account service as the log-in screens use it. None of these throws: a failure answers
// the failure value (none, false, the empty text). Implementations never write tokens, codes or the
// "Authorization" header to any log. Called and answered on the core loop.
class AccountApi {
 public:
  virtual ~AccountApi() = default;

  // "/api/v1/start-info/basic-user-info"; a key is sent only for an argument that is given.
  virtual boost::asio::awaitable<SessionCheck> requestBasicUserInfo(std::optional<std::string> accessToken,
                                                                    std::optional<std::string> userCode) = 0;
  // The address of the web log-in page; "" on any failure.
  virtual boost::asio::awaitable<std::string> requestWxConfigPc() = 0;
  // The WeChat authorisation code exchanged for a user.
  virtual boost::asio::awaitable<std::optional<WxInfoBean>> requestWxLogin(std::string code) = 0;
  // Asks for an SMS code; done when the service took the request (its data is a JSON object).
  virtual boost::asio::awaitable<ServiceReply> requestGetSMSCode(std::string mobile) = 0;
  virtual boost::asio::awaitable<std::optional<UserInfoBean>> requestSMSLogin(std::string mobile,
                                                                              std::string code) = 0;
  // A Sign in with Apple credential exchanged for a user; the service's message is shown as a toast.
  virtual boost::asio::awaitable<std::optional<UserInfoBean>> requestAppleLogin(
      std::string authorizationCode, std::string identityToken, std::string nickName,
      std::string userIdentifier) = 0;
  // The carrier's one-click token exchanged for a user.
  virtual boost::asio::awaitable<std::optional<UserInfoBean>> requestFlashLogin(std::string token) = 0;
  // Reports the device's advertising id after a log-in; fire and forget.
  virtual void uploadOaid(int kind) = 0;
};

}  // namespace kestrow
