/*
 * Sends requests to the account and configuration service through BaseApi, adding a bearer token
 * for a logged-in user and placing relative paths below the service host. post is the one path
 * that sends. postForObject wraps it, turning exceptions and non-object answers into none.
 * requestStartConfig decodes the result of postForObject, while requestFunctionHide reads post's
 * answer directly. The injected connectivity callable is asked before each send.
 */
#include "core/maker/tarnell_api.h"

#include "core/maker/maker_routes.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& tarnellApiLog() {
  return Logger::named("TarnellApi");
}

}  // namespace

TarnellApi::TarnellApi(BaseApi& base, const CurrentUserSource& user, std::function<bool()> isNetConnected,
                       std::string serviceHost)
    : _base(base),
      _user(user),
      _isNetConnected(std::move(isNetConnected)),
      _serviceHost(std::move(serviceHost)) {}

boost::asio::awaitable<ApiAnswer> TarnellApi::post(Json data, std::string url, bool showErrorMessage) {
  // An empty callable counts as offline, so a client built without one never sends.
  if (!_isNetConnected || !_isNetConnected()) co_return ApiAnswer::none();
  std::optional<HeaderList> options;
  // The header follows a non-empty user code alone: a code of "null" still sends it.
  if (const auto user = _user.currentUser(); user && !user->userCode.empty()) {
    options = HeaderList{{"Authorization", "Bearer " + user->accessToken}};
  }
  if (!url.starts_with("http")) url = _serviceHost + (url.starts_with("/") ? url : "/" + url);
  auto call = _base.post(std::move(data), std::move(url), std::move(options), showErrorMessage);
  co_return co_await std::move(call);
}

boost::asio::awaitable<std::optional<Json>> TarnellApi::postForObject(Json data, std::string url,
                                                                      bool showErrorMessage) {
  try {
    auto call = post(std::move(data), std::move(url), showErrorMessage);
    const auto answer = co_await std::move(call);
    // When the answer yields no object, control falls through to none.
    if (const auto* object = answer.object()) co_return *object;
  } catch (const std::exception& e) {
    tarnellApiLog().fine(e.what());
  }
  co_return std::nullopt;
}

boost::asio::awaitable<std::optional<AppConfig>> TarnellApi::requestStartConfig() {
  auto call = postForObject(Json::object(), makerRoutes::startConfig);
  const auto data = co_await std::move(call);
  if (!data) co_return std::nullopt;
  try {
    co_return AppConfig::fromJson(*data);
  } catch (const std::exception& e) {
    tarnellApiLog().warning("The start configuration does not decode", e.what());
    co_return std::nullopt;
  }
}

boost::asio::awaitable<bool> TarnellApi::requestFunctionHide() {
  try {
    auto call = post(Json::object(), makerRoutes::functionHide);
    const auto answer = co_await std::move(call);
    const auto* data = answer.object();
    // A missing object, a missing or non-array "functionHideItems" and, below, any exception all
    // answer true; false needs a readable list without the feature.
    if (!data) co_return true;
    const auto items = data->find("functionHideItems");
    if (items == data->end() || !items->is_array()) co_return true;
    for (const auto& item : *items) {
      if (!item.is_object()) continue;
      const auto id = item.find("functionId");
      // Only an integer functionId equal to switchedFeature matches. Items that are not objects,
      // and ids of other types, are skipped.
      if (id != item.end() && id->is_number_integer() && id->get<std::int64_t>() == switchedFeature)
        co_return true;
    }
    co_return false;
  } catch (const std::exception& e) {
    tarnellApiLog().fine(e.what());
    co_return true;
  }
}

}  // namespace kestrow
