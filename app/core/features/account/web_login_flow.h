#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/features/account/login_ports.h"
#include "core/features/account/login_success_address.h"

namespace kestrow {

// The web log-in page (LoginMacDialog): the maker's log-in page in an embedded web view. Its one rule
// is which navigation means "logged in": the success page, on exactly the configured https address.
// Its query names the user and the session; those are checked with the service before anybody is
// logged in. Core loop only; held by its page.
class WebLoginFlow : public std::enable_shared_from_this<WebLoginFlow> {
 public:
  enum class Navigation {
    proceed,  // any other page: the web view goes on
    hold,     // the success page: not loaded (its address carries the token); the log-in runs
  };

  WebLoginFlow(LoginDeps deps, LoginSuccessAddress success);

  // Decides one navigation of the web view at once, and starts the log-in for the success page.
  Navigation onNavigation(const std::string& url);
  // The decision alone, on any thread (the web view asks on the GUI thread and cannot wait for the
  // core): the success page's parameters, or none for every other address.
  std::optional<LoginSuccessAddress::Parameters> successParameters(const std::string& url) const {
    return _success.match(url);
  }
  // Core loop: the log-in for the success page's parameters, without waiting.
  void startLogIn(LoginSuccessAddress::Parameters parameters);
  boost::asio::awaitable<void> logIn(LoginSuccessAddress::Parameters parameters);
  void dispose() { _closed = true; }

 private:
  LoginDeps _deps;
  LoginSuccessAddress _success;
  bool _closed = false;
};

}  // namespace kestrow
