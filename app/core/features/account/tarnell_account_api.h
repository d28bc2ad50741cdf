#pragma once

#include <string>

#include "core/features/account/account_api.h"
#include "core/maker/base_api.h"
#include "core/maker/tarnell_api.h"

namespace kestrow {

// The account operations of the log-in screens over the maker's account service.
//
// No token or user code goes into a body: the session's token travels only in the bearer header. The
// session check passes the token it checks in that header itself, since a token from the web log-in's
// success page is not yet the current user's. Nothing here writes a token, a code or a phone number
// to a log (the transport leaves these bodies out of its debug lines).
class TarnellAccountApi final : public AccountApi {
 public:
  // `deviceUuid` is the process-wide device id the service knows this device by.
  TarnellAccountApi(BaseApi& base, TarnellApi& tarnell, std::string deviceUuid);

  boost::asio::awaitable<SessionCheck> requestBasicUserInfo(std::optional<std::string> accessToken,
                                                            std::optional<std::string> userCode) override;
  boost::asio::awaitable<std::string> requestWxConfigPc() override;
  boost::asio::awaitable<std::optional<WxInfoBean>> requestWxLogin(std::string code) override;
  boost::asio::awaitable<ServiceReply> requestGetSMSCode(std::string mobile) override;
  boost::asio::awaitable<std::optional<UserInfoBean>> requestSMSLogin(std::string mobile,
                                                                      std::string code) override;
  boost::asio::awaitable<std::optional<UserInfoBean>> requestAppleLogin(std::string authorizationCode,
                                                                        std::string identityToken,
                                                                        std::string nickName,
                                                                        std::string userIdentifier) override;
  boost::asio::awaitable<std::optional<UserInfoBean>> requestFlashLogin(std::string token) override;
  void uploadOaid(int kind) override { _tarnell.uploadOaid(kind); }

 private:
  // The user decoded from the envelope's data object; none on any failure.
  boost::asio::awaitable<std::optional<UserInfoBean>> postForUser(Json body, const char* path,
                                                                  bool showError);

  BaseApi& _base;
  TarnellApi& _tarnell;
  std::string _deviceUuid;
};

}  // namespace kestrow
