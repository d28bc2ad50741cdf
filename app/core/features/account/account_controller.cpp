/*
 * Keeps the logged-in user as notifier state, loads and saves it through the user store, and
 * checks the held session with the account service. onInit reads the store once. updateUserInfo is
 * the single place that writes both the state and the store. refreshSession runs on the core loop
 * and, after each suspension, checks an alive flag before it touches the controller again.
 */
#include "core/features/account/account_controller.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/features/account/account_routes.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& accountControllerLog() {
  return Logger::named("AccountController");
}

}  // namespace

AccountController::AccountController(AccountControllerDeps deps) : _deps(std::move(deps)) {}

void AccountController::onInit() {
  try {
    auto user = _deps.store.load();
    // isLogin comes from whether a user was stored, so the two fields agree after loading; if the
    // read throws, the state stays as it was.
    setState(AccountState{user.has_value(), std::move(user)});
  } catch (const std::exception& e) {
    accountControllerLog().warning("The stored user cannot be read; nobody is logged in", e.what());
  }
}

void AccountController::updateUserInfo(std::optional<UserInfoBean> user) {
  const bool login = user.has_value();
  // The state is set before the store is written, so a failed write still leaves the new user held
  // for this process.
  setState(AccountState{login, user});
  try {
    _deps.store.save(user);
  } catch (const std::exception& e) {
    accountControllerLog().warning(
        login ? "The logged-in user could not be stored" : "The stored user could not be removed", e.what());
  }
}

boost::asio::awaitable<void> AccountController::refreshSession() {
  // The user held at the start is kept for comparison; a log-in or log-out during any await makes
  // the state differ from `checked`.
  const auto checked = state()->userInfo;
  if (!checked) co_return;
  // Taken before the first await; a false flag after resuming means the controller is gone, and
  // the coroutine returns without touching members.
  const auto alive = aliveFlag();
  std::optional<std::string> token = checked->accessToken;
  std::optional<std::string> code = checked->userCode;
  auto request = _deps.api.requestBasicUserInfo(std::move(token), std::move(code));
  const auto check = co_await std::move(request);
  if (!*alive) co_return;
  switch (check.outcome) {
    case SessionCheck::Outcome::valid:
      co_return;
    case SessionCheck::Outcome::unreachable:
      accountControllerLog().info("The account service could not be reached; the session is kept");
      co_return;
    case SessionCheck::Outcome::rejected:
      break;
  }
  // Even a refusal is ignored while the network reports no connection.
  if (!_deps.isNetConnected()) co_return;
  if (state()->userInfo != checked) co_return;
  accountControllerLog().info("The account service refused the session");
  auto shown = awaitDialog(_deps.ui, accountRoutes::loginErrorDialog.str());
  const auto answer = co_await std::move(shown);
  if (!*alive) co_return;
  // A log-in while the dialog was up made a new session; it is not the one that was refused.
  if (state()->userInfo == checked) updateUserInfo(std::nullopt);
  // The log-out has already happened at this point; only the sign-in button, which answers true,
  // goes on to fetch the web log-in page.
  if (answer != true) co_return;
  auto config = _deps.api.requestWxConfigPc();
  auto url = co_await std::move(config);
  if (!*alive) co_return;
  pushPage(_deps.ui, accountRoutes::loginMacDialog, LoginMacDialogArgs{std::move(url)});
}

void AccountController::startRefresh() {
  // Errors are logged only when they derive from std::exception.
  boost::asio::co_spawn(_deps.io, refreshSession(), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      accountControllerLog().warning("The session check failed", e.what());
    }
  });
}

}  // namespace kestrow
