#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <optional>
#include <string>

#include "core/maker/api_answer.h"
#include "core/maker/app_config.h"
#include "core/maker/base_api.h"
#include "core/maker/current_user_source.h"

namespace kestrow {

// The account and configuration service. Its operations never throw: every failure answers the
// operation's failure value (none, false, true for the feature switch, or ""). Account operations of
// the log-in screens are built on `post` and `postForObject` in their own classes.
class TarnellApi {
 public:
  // The feature whose visibility the service switches.
  static constexpr std::int64_t switchedFeature = 2019;

  // `serviceHost` is the scheme and host of the service ("https://host[:port]").
  TarnellApi(BaseApi& base, const CurrentUserSource& user, std::function<bool()> isNetConnected,
             std::string serviceHost);

  // The entry of every operation. Offline: answers none at once and sends nothing. A logged-in user
  // with a user code adds "Authorization: Bearer <token>", the only place the token travels. A path
  // that does not begin with "http" is taken below the service host. Throws what BaseApi::post throws.
  boost::asio::awaitable<ApiAnswer> post(Json data, std::string url, bool showErrorMessage = false);
  // The same, answering the envelope's data when it is a JSON object and none on any failure.
  boost::asio::awaitable<std::optional<Json>> postForObject(Json data, std::string url,
                                                            bool showErrorMessage = false);

  // The start configuration; none on any failure, including a decode failure.
  boost::asio::awaitable<std::optional<AppConfig>> requestStartConfig();
  // Whether the switched feature is hidden: false only when the service lists its hidden functions
  // and that feature is not among them.
  boost::asio::awaitable<bool> requestFunctionHide();
  // Sends nothing on this platform.
  bool uploadOaid(int) const { return false; }

  const std::string& serviceHost() const { return _serviceHost; }
  // False when `post` sends nothing for want of a network.
  bool isNetConnected() const { return _isNetConnected && _isNetConnected(); }

 private:
  BaseApi& _base;
  const CurrentUserSource& _user;
  std::function<bool()> _isNetConnected;
  std::string _serviceHost;
};

}  // namespace kestrow
