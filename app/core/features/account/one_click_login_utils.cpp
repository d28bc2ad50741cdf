/*
 * Drives the carrier's one-click log-in. setUp() configures the SDK once in a fixed order and
 * registers listeners, then starts initialisation, which is retried after a pause until the
 * attempt limit is reached. Listeners and the init callback hold only a weak pointer, so events
 * that arrive after the object has gone are dropped. A success result spawns flashLogin(), which
 * exchanges the token for a user or falls back to the phone log-in page. The SDK page's custom
 * buttons push the application's log-in page.
 */
#include "core/features/account/one_click_login_utils.h"

#include "core/features/account/account_controller.h"
#include "core/features/account/account_routes.h"
#include "core/features/account/account_spawn.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& oneClickLoginUtilsLog() {
  return Logger::named("OneClickLoginUtils");
}

void spawnOneClickStep(const boost::asio::any_io_executor& io, boost::asio::awaitable<void> task) {
  spawnLoginStep(io, std::move(task), oneClickLoginUtilsLog(), "A one-click step failed");
}

}  // namespace

// With the unavailable SDK, setUp() makes nine calls: the first logs one warning and the other
// eight log at fine level.
void UnavailableOneClickSdk::fail(const char* call) {
  const std::string message =
      std::string("The one-click log-in is not available on this platform (") + call + ")";
  if (_warned) {
    oneClickLoginUtilsLog().fine(message);
    return;
  }
  _warned = true;
  oneClickLoginUtilsLog().warning(message);
}

OneClickLoginUtils::OneClickLoginUtils(LoginDeps deps, OneClickSdk& sdk)
    : _deps(std::move(deps)), _sdk(sdk) {}

void OneClickLoginUtils::setUp() {
  // The flag is set before the SDK calls, so a repeated call does nothing.
  if (_setUp) return;
  _setUp = true;
  _sdk.create();
  _sdk.setProcessCheck(false);
  _sdk.setLoadingVisible(true);
  _sdk.setPrivacyChecked(false);
  _sdk.clearPreLoginCache();
  _sdk.setPreLoginTimeout(preLoginTimeoutSeconds);
  _sdk.getOperatorInfo(
      [](const std::string& info) { oneClickLoginUtilsLog().info("getOperatorInfo===" + info); });
  std::weak_ptr<OneClickLoginUtils> weak = weak_from_this();
  _sdk.setListeners(OneClickListeners{.privacyClick =
                                          [](const std::string& url, const std::string& name) {
                                            oneClickLoginUtilsLog().info("privacy link " + name + " " + url);
                                          },
                                      .pageAction =
                                          [](int type, int code, const std::string& message) {
                                            oneClickLoginUtilsLog().info(
                                                "page action " + std::to_string(type) + " " +
                                                std::to_string(code) + " " + message);
                                          },
                                      .customClick =
                                          [weak](const std::string& id) {
                                            if (auto self = weak.lock()) self->onCustomClick(id);
                                          },
                                      .oneKeyResult =
                                          [weak](const OneClickResult& result) {
                                            if (auto self = weak.lock()) self->onOneKeyResult(result);
                                          }});
  oneKeyLoginInit();
}

void OneClickLoginUtils::oneKeyLoginInit() {
  // The count rises before each call. If every answer fails: attempt 1 fails and retries, attempt
  // 2 fails and retries, attempt 3 fails and 3 >= 3 stops, so there are three init calls in all.
  ++_initAttempt;
  std::weak_ptr<OneClickLoginUtils> weak = weak_from_this();
  _sdk.init(appId, [weak](const OneClickResult& result) {
    auto self = weak.lock();
    if (!self) return;
    oneClickLoginUtilsLog().info("init " + std::to_string(result.code) + " " + result.message);
    if (result.code == successCode) return;
    if (self->_initAttempt >= initAttempts) {
      oneClickLoginUtilsLog().warning("The one-click log-in did not initialise; giving up");
      return;
    }
    // The retry is a coroutine, so the 2-second pause does not block the SDK's callback.
    spawnOneClickStep(self->_deps.io, self->retryInit());
  });
}

boost::asio::awaitable<void> OneClickLoginUtils::retryInit() {
  // The strong pointer keeps the object alive through the pause, which the callback's weak pointer
  // alone would not.
  auto self = shared_from_this();
  auto pause = sleepFor(_deps.clock, initRetryPause);
  co_await std::move(pause);
  oneKeyLoginInit();
}

void OneClickLoginUtils::onOneKeyResult(const OneClickResult& result) {
  // A success exchanges the token. A cancellation leaves the SDK page as it is, and any other code
  // closes it.
  if (result.code == successCode) {
    // A result without a token sends an empty string to the service.
    spawnOneClickStep(_deps.io, flashLogin(result.token.value_or("")));
  } else if (result.code != cancelledCode) {
    _sdk.finishAuthController();
  }
}

boost::asio::awaitable<void> OneClickLoginUtils::flashLogin(std::string token) {
  auto self = shared_from_this();
  auto request = _deps.api.requestFlashLogin(std::move(token));
  auto user = co_await std::move(request);
  // On no user: a toast, the SDK page closes, and the phone log-in page opens so another method
  // can be tried.
  if (!user) {
    _deps.ui.showToast(_deps.texts("login.flash_login_fail"));
    _sdk.finishAuthController();
    _deps.ui.pushPage(accountRoutes::loginPhonePage);
    co_return;
  }
  _deps.api.uploadOaid(2);
  _deps.account.updateUserInfo(std::move(user));
  _deps.account.startRefresh();
  // The application's page under the SDK's page is the log-in page that led here, if any.
  _deps.ui.closePage(accountRoutes::loginPage);
  _sdk.finishAuthController();
}

void OneClickLoginUtils::onCustomClick(const std::string& controlId) {
  oneClickLoginUtilsLog().info("custom control " + controlId);
  // Only the "other" button closes the SDK page, 300 ms after pushing the log-in page. The WeChat
  // button leaves it open, and any unknown id is only logged.
  if (controlId == otherButton) {
    _deps.ui.pushPage(accountRoutes::loginPage);
    spawnOneClickStep(_deps.io, closeSdkPageLater());
  } else if (controlId == wechatButton) {
    _deps.ui.pushPage(accountRoutes::loginPage);
  } else if (controlId == closeButton) {
    _sdk.finishAuthController();
  }
}

boost::asio::awaitable<void> OneClickLoginUtils::closeSdkPageLater() {
  auto self = shared_from_this();
  auto pause = sleepFor(_deps.clock, otherButtonClosePause);
  co_await std::move(pause);
  _sdk.finishAuthController();
}

}  // namespace kestrow
