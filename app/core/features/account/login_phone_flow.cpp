/*
 * Runs the phone log-in page's state: the code request, a count-down that ticks once a second, and
 * the SMS log-in. Each coroutine starts through spawnPhoneStep and holds a shared pointer to the
 * flow across its awaits. Code that runs after an await checks `_disposed`, so a page that has
 * gone gets no count-down or closing call. Count-downs are told apart by `_countdownRun`:
 * dispose() or a finished count-down raises it, and a loop still waiting with an older number ends
 * at its next tick.
 */
#include "core/features/account/login_phone_flow.h"

#include <boost/asio/detached.hpp>

#include "core/features/account/account_controller.h"
#include "core/features/account/account_routes.h"
#include "core/features/account/account_spawn.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& loginPhoneFlowLog() {
  return Logger::named("LoginPhonePage");
}

// All of this page's coroutines start here, so they share one logger name and one failure message.
void spawnPhoneStep(const boost::asio::any_io_executor& io, boost::asio::awaitable<void> task) {
  spawnLoginStep(io, std::move(task), loginPhoneFlowLog(), "A log-in step failed");
}

}  // namespace

// The first state has consent off, the "send code" text as label, no count-down and no overlay.
LoginPhoneFlow::LoginPhoneFlow(LoginDeps deps)
    : Notifier<LoginPhoneState>(LoginPhoneState{false, deps.texts("login.send_code"), false, false}),
      _deps(std::move(deps)) {}

bool LoginPhoneFlow::isValidPhoneNumber(std::string_view text) {
  // The length check comes first, so reading `text[0]` and `text[1]` stays in range. Example:
  // "13812345678" passes, but "12812345678" fails on its second digit.
  if (text.size() != static_cast<std::size_t>(maxPhoneLength)) return false;
  if (text[0] != '1' || text[1] < '3' || text[1] > '9') return false;
  for (char c : text.substr(2)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string LoginPhoneFlow::countdownLabel(int seconds, bool china) {
  // Example: countdownLabel(7, true) gives "（7）秒".
  return "（" + std::to_string(seconds) + (china ? "）秒" : "）s");
}

void LoginPhoneFlow::toggleConsent() {
  update([](LoginPhoneState& s) { s.consent = !s.consent; });
}

void LoginPhoneFlow::sendCode(std::string phone) {
  spawnPhoneStep(_deps.io, runSendCode(std::move(phone)));
}

boost::asio::awaitable<void> LoginPhoneFlow::runSendCode(std::string phone) {
  auto self = shared_from_this();
  if (!_deps.isNetConnected()) {
    _deps.ui.showToast(text("supplement.noNet"));
    co_return;
  }
  // While a count-down runs, a second code request is dropped without a message.
  if (state()->counting) co_return;
  if (!isValidPhoneNumber(phone)) {
    _deps.ui.showToast(text("login.phone_err"));
    co_return;
  }
  auto request = _deps.api.requestGetSMSCode(std::move(phone));
  const auto reply = co_await std::move(request);
  // The page may have gone during the request; then no toast and no count-down.
  if (_disposed) co_return;
  // A refusal was the service's to explain (its message was shown); no answer at all is ours.
  if (reply == ServiceReply::unreachable) _deps.ui.showToast(text("supplement.noNet"));
  if (reply != ServiceReply::done) co_return;
  _deps.ui.showToast(text("login.send_code_success"));
  startCountdown();
}

void LoginPhoneFlow::startCountdown() {
  if (state()->counting) return;
  // The first label uses the full 59 before the decrement. The loop then shows 58 down to 1 on its
  // ticks and puts the "get code" label back on the 59th tick, so the number shows for 59 seconds
  // in all.
  const auto label = countdownLabel(_counter, _deps.isLocalChina());
  --_counter;
  update([&label](LoginPhoneState& s) {
    s.codeLabel = label;
    s.counting = true;
  });
  // The new run number is taken here; any older loop still sleeping sees a different number and
  // stops.
  spawnPhoneStep(_deps.io, countdown(++_countdownRun));
}

boost::asio::awaitable<void> LoginPhoneFlow::countdown(std::uint64_t run) {
  auto self = shared_from_this();
  for (;;) {
    auto tick = sleepFor(_deps.clock, std::chrono::seconds(1));
    co_await std::move(tick);
    if (_disposed || run != _countdownRun) co_return;
    if (_counter > 0) {
      const auto label = countdownLabel(_counter, _deps.isLocalChina());
      --_counter;
      update([&label](LoginPhoneState& s) { s.codeLabel = label; });
      continue;
    }
    // The counter resets and the run number moves on before the label is restored, so the next
    // startCountdown begins again at 59.
    _counter = countdownSeconds;
    ++_countdownRun;
    update([label = text("login.get_code")](LoginPhoneState& s) {
      s.codeLabel = label;
      s.counting = false;
    });
    co_return;
  }
}

void LoginPhoneFlow::login(std::string phone, std::string code) {
  spawnPhoneStep(_deps.io, runLogin(std::move(phone), std::move(code)));
}

boost::asio::awaitable<void> LoginPhoneFlow::runLogin(std::string phone, std::string code) {
  auto self = shared_from_this();
  // The checks run in this order, so an invalid number is reported before a short code, missing
  // consent or no network.
  if (!isValidPhoneNumber(phone)) {
    _deps.ui.showToast(text("login.phone_err"));
    co_return;
  }
  if (code.size() < static_cast<std::size_t>(minCodeLength)) {
    _deps.ui.showToast(text("login.code_error"));
    co_return;
  }
  if (!state()->consent) {
    _deps.ui.showToast(text("login.privacy_hint"));
    co_return;
  }
  if (!_deps.isNetConnected()) {
    _deps.ui.showToast(text("supplement.noNet"));
    co_return;
  }
  // The overlay is cleared after the request whatever it returned, including no user.
  update([](LoginPhoneState& s) { s.busy = true; });
  auto request = _deps.api.requestSMSLogin(std::move(phone), std::move(code));
  auto user = co_await std::move(request);
  update([](LoginPhoneState& s) { s.busy = false; });
  if (!user) co_return;
  _deps.ui.showToast(text("login.login_success"));
  _deps.api.uploadOaid(2);
  // The user is stored and the refresh starts even if the page went during the request; only
  // closing the page depends on `_disposed`.
  _deps.account.updateUserInfo(std::move(user));
  _deps.account.startRefresh();
  if (!_disposed) _deps.ui.closePage(accountRoutes::loginPhonePage);
}

void LoginPhoneFlow::openDocument(int which) {
  openAccountDocument(_deps, which);
}

void LoginPhoneFlow::otherLogin() {
  _deps.ui.pushPage(accountRoutes::loginPage, nlohmann::json{{"closesPhonePage", true}});
}

void LoginPhoneFlow::dispose() {
  _disposed = true;
  ++_countdownRun;
}

}  // namespace kestrow
