#include "core/features/splash/splash_controller.h"

#include "core/features/home/home_routes.h"
#include "core/net/http/readable_error.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {
const Logger& log() {
  return Logger::named("SplashPage");
}
}  // namespace

boost::asio::awaitable<bool> SplashController::showAgreementDialog() {
  for (;;) {
    if (_consent.isAgreed()) co_return true;
    auto ask = awaitDialog(_ui, agreementDialog.str());
    auto answer = co_await std::move(ask);
    if (answer == true) {
      _consent.setAgreed();
      co_return true;
    }
    auto askAgain = awaitDialog(_ui, agreementEnsureDialog.str());
    auto again = co_await std::move(askAgain);
    if (again != true) co_return false;
  }
}

boost::asio::awaitable<void> SplashController::run(bool shown) {
  const bool agreedBefore = _consent.isAgreed();
  if (!co_await showAgreementDialog()) {
    // The user chose to leave rather than agree: nothing of the start may run.
    _ui.quit(0);
    co_return;
  }
  try {
    co_await _initConfig();
  } catch (const std::exception& e) {
    // A broken configuration step must not leave the user on the splash page for ever: say what
    // failed and go on to the home page, which still works for what did start.
    log().severe("Start-up configuration failed", e.what());
    _ui.showToast(ReadableError::of(e));
  }
  if (agreedBefore && shown) {
    auto wait = sleepFor(_clock, pause);
    co_await std::move(wait);
  }
  _ui.replacePage(homeRoutes::homePage);
}

}  // namespace kestrow
