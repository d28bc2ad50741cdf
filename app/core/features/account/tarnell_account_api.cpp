/*
 * Implements the account calls against the maker's service. Each method builds a JSON body, posts
 * it to one maker route and turns the answer, or its absence, into the port's result type. The
 * log-in calls share postForUser, which turns a missing or unreadable answer into nullopt. The
 * basic-info call goes through the base client with an optional bearer header, and separates a
 * refused session from a service that did not answer. Phone numbers are sent Base64-encoded.
 */
#include "core/features/account/tarnell_account_api.h"

#include "core/maker/maker_routes.h"
#include "core/maker/outside_text.h"
#include "core/maker/string_utils.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& tarnellAccountApiLog() {
  return Logger::named("TarnellAccountApi");
}

}  // namespace

TarnellAccountApi::TarnellAccountApi(BaseApi& base, TarnellApi& tarnell, std::string deviceUuid)
    : _base(base), _tarnell(tarnell), _deviceUuid(std::move(deviceUuid)) {}

boost::asio::awaitable<SessionCheck> TarnellAccountApi::requestBasicUserInfo(
    std::optional<std::string> accessToken, std::optional<std::string> userCode) {
  (void)userCode;  // the service knows the user by the token; codes stay out of bodies
  // The same device id fills both "imei" and "androidId".
  Json body{{"imei", _deviceUuid}, {"androidId", _deviceUuid}};
  std::optional<HeaderList> headers;
  // A missing or empty token sends no header at all, not an empty bearer.
  if (accessToken && !accessToken->empty()) headers = HeaderList{{"Authorization", "Bearer " + *accessToken}};
  const std::string url = _tarnell.serviceHost() + makerRoutes::basicUserInfo;
  try {
    auto request = _base.post(std::move(body), url, std::move(headers), false);
    const auto answer = co_await std::move(request);
    // A non-success envelope means the session was refused. A success without an object, or any
    // exception below, counts as no answer.
    if (!answer.isSucceeded()) co_return SessionCheck::rejected();
    const auto* data = answer.object();
    if (!data) {
      tarnellAccountApiLog().warning("The basic user info answer holds no user");
      co_return SessionCheck::unreachable();
    }
    co_return SessionCheck::valid(BasicUserInfo::fromJson(*data));
  } catch (const BackendError& e) {
    tarnellAccountApiLog().info(std::string("The account service did not answer: ") + e.what());
  } catch (const std::exception& e) {
    tarnellAccountApiLog().warning("The basic user info answer cannot be read", e.what());
  }
  co_return SessionCheck::unreachable();
}

boost::asio::awaitable<std::string> TarnellAccountApi::requestWxConfigPc() {
  Json body{{"type", 3}};
  auto request = _tarnell.postForObject(std::move(body), makerRoutes::wxConfigPc, false);
  const auto data = co_await std::move(request);
  // An empty string stands for no address: no data, no string "qrUrl", or boundedAddress giving
  // nothing all end here.
  if (!data) co_return std::string();
  const auto it = data->find("qrUrl");
  if (it == data->end() || !it->is_string()) co_return std::string();
  co_return boundedAddress(it->get<std::string>()).value_or("");
}

boost::asio::awaitable<std::optional<WxInfoBean>> TarnellAccountApi::requestWxLogin(std::string code) {
  // The body always sends an empty "state" and type 0 with the code.
  Json body{{"code", std::move(code)}, {"state", ""}, {"type", 0}};
  auto request = _tarnell.postForObject(std::move(body), makerRoutes::wxLogin, false);
  const auto data = co_await std::move(request);
  if (!data) co_return std::nullopt;
  try {
    co_return WxInfoBean::fromJson(*data);
  } catch (const std::exception& e) {
    tarnellAccountApiLog().warning("The WeChat log-in answer cannot be read", e.what());
  }
  co_return std::nullopt;
}

boost::asio::awaitable<ServiceReply> TarnellAccountApi::requestGetSMSCode(std::string mobile) {
  Json body{{"mobile", StringUtils::stringBase64Encode(mobile)}, {"sendReason", 3}};
  try {
    auto request = _tarnell.post(std::move(body), makerRoutes::getSmsCode, true);
    const auto answer = co_await std::move(request);
    // Three outcomes: an object means done; an answer without one means refused when online and
    // unreachable when offline; a thrown error means unreachable.
    if (answer.object()) co_return ServiceReply::done;
    // An envelope that is not a success is the service's answer; offline, nothing was sent.
    co_return !_tarnell.isNetConnected() ? ServiceReply::unreachable : ServiceReply::refused;
  } catch (const std::exception& e) {
    tarnellAccountApiLog().info(std::string("The SMS code request failed: ") + e.what());
  }
  co_return ServiceReply::unreachable;
}

boost::asio::awaitable<std::optional<UserInfoBean>> TarnellAccountApi::requestSMSLogin(std::string mobile,
                                                                                       std::string code) {
  Json body{{"mobile", StringUtils::stringBase64Encode(mobile)}, {"valCode", std::move(code)}};
  auto user = postForUser(std::move(body), makerRoutes::smsLogin, true);
  co_return co_await std::move(user);
}

boost::asio::awaitable<std::optional<UserInfoBean>> TarnellAccountApi::requestAppleLogin(
    std::string authorizationCode, std::string identityToken, std::string nickName,
    std::string userIdentifier) {
  // "headerUrl" is always sent as JSON null.
  Json body{{"nickName", std::move(nickName)},
            {"headerUrl", nullptr},
            {"userIdentifier", std::move(userIdentifier)},
            {"authorizationCode", std::move(authorizationCode)},
            {"identityToken", std::move(identityToken)}};
  auto user = postForUser(std::move(body), makerRoutes::appleLogin, true);
  co_return co_await std::move(user);
}

boost::asio::awaitable<std::optional<UserInfoBean>> TarnellAccountApi::requestFlashLogin(std::string token) {
  Json body{{"token", std::move(token)}};
  // The last argument is false here, unlike the SMS and Apple log-ins;
  // OneClickLoginUtils::flashLogin shows its own failure toast.
  auto user = postForUser(std::move(body), makerRoutes::flashLogin, false);
  co_return co_await std::move(user);
}

boost::asio::awaitable<std::optional<UserInfoBean>> TarnellAccountApi::postForUser(Json body,
                                                                                   const char* path,
                                                                                   bool showError) {
  // The same helper serves the SMS, Apple and flash log-ins; only the route and the last argument
  // differ.
  auto request = _tarnell.postForObject(std::move(body), path, showError);
  const auto data = co_await std::move(request);
  if (!data) co_return std::nullopt;
  try {
    // If userFromService throws, the answer is logged as unreadable and the caller gets nullopt,
    // as with no data.
    co_return userFromService(*data);
  } catch (const std::exception& e) {
    tarnellAccountApiLog().warning("The log-in answer cannot be read", e.what());
  }
  co_return std::nullopt;
}

}  // namespace kestrow
