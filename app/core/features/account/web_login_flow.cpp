/*
 * Handles the navigations of the embedded log-in web view. onNavigation lets every address except
 * the configured success page proceed; for the success page it holds the load and spawns logIn on
 * the core executor. logIn checks the page's token and user code with the service, and only an
 * accepted session updates the account, starts its refresh and closes the page once.
 */
#include "core/features/account/web_login_flow.h"

#include <boost/asio/co_spawn.hpp>

#include "core/features/account/account_controller.h"
#include "core/features/account/account_routes.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& webLoginFlowLog() {
  return Logger::named("LoginMacDialog");
}

}  // namespace

WebLoginFlow::WebLoginFlow(LoginDeps deps, LoginSuccessAddress success)
    : _deps(std::move(deps)), _success(std::move(success)) {
  if (!_success.usable())
    webLoginFlowLog().warning("No https success address is configured; the web log-in cannot finish");
}

WebLoginFlow::Navigation WebLoginFlow::onNavigation(const std::string& url) {
  webLoginFlowLog().info("url=" + LoginSuccessAddress::withoutQuery(url));
  auto parameters = _success.match(url);
  if (!parameters) return Navigation::proceed;
  startLogIn(std::move(*parameters));
  return Navigation::hold;
}

void WebLoginFlow::startLogIn(LoginSuccessAddress::Parameters parameters) {
  // The navigation was already answered with hold, so a std::exception thrown by the spawned
  // log-in is only logged here.
  boost::asio::co_spawn(_deps.io, logIn(std::move(parameters)), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      webLoginFlowLog().warning("The web log-in failed", e.what());
    }
  });
}

boost::asio::awaitable<void> WebLoginFlow::logIn(LoginSuccessAddress::Parameters parameters) {
  // Keeps the flow alive across the suspension below even if its page lets go of it; the flow must
  // be owned by a shared_ptr.
  auto self = shared_from_this();
  auto request = _deps.api.requestBasicUserInfo(std::move(parameters.token), std::move(parameters.usercode));
  const auto check = co_await std::move(request);
  if (!check.info) {
    webLoginFlowLog().info("The success page's session was not accepted; the page stays");
    co_return;
  }
  _deps.account.updateUserInfo(userFromBasicInfo(*check.info));
  _deps.account.startRefresh();
  // Set by dispose or an earlier log-in, so the page is closed at most once.
  if (!_closed) {
    _closed = true;
    _deps.ui.closePage(accountRoutes::loginMacDialog.id);
  }
}

}  // namespace kestrow
