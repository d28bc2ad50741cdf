/*
 * Drives the log-in page: consent, WeChat log-in through the SDK or the web log-in page, Sign in
 * with Apple, and closing the page once a user is stored. The flow must be owned by a shared_ptr
 * before open or any step runs, since they use weak_from_this and shared_from_this. Each button
 * starts a detached step on the core executor. A successful log-in updates the account controller,
 * starts a session check and closes the page, and also the phone log-in page when asked to.
 */
#include "core/features/account/login_page_flow.h"

#include "core/features/account/account_controller.h"
#include "core/features/account/account_routes.h"
#include "core/features/account/account_spawn.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/logger.h"
#include "core/util/uuid.h"

namespace kestrow {
namespace {

const Logger& loginPageFlowLog() {
  return Logger::named("LoginPage");
}

// All page steps share one logger and one warning text.
void spawnPageStep(const boost::asio::any_io_executor& io, boost::asio::awaitable<void> task) {
  spawnLoginStep(io, std::move(task), loginPageFlowLog(), "A log-in step failed");
}

}  // namespace

LoginPageFlow::LoginPageFlow(LoginDeps deps, WeChatSdk& wechat, AppleSignIn& apple, bool closesPhonePage)
    : _deps(std::move(deps)), _wechat(wechat), _apple(apple), _closesPhonePage(closesPhonePage) {}

void LoginPageFlow::open() {
  // The listener holds only a weak pointer, so it never keeps the flow alive; responses that
  // arrive after the flow is destroyed are dropped.
  std::weak_ptr<LoginPageFlow> weak = weak_from_this();
  _listener = _wechat.listen([weak](const WeChatResponse& response) {
    if (auto self = weak.lock()) self->onWeChatResponse(response);
  });
}

void LoginPageFlow::dispose() {
  // Unlike close, this asks the user interface to close no page; later calls to close do nothing.
  _closed = true;
  _listener.reset();
}

void LoginPageFlow::toggleConsent() {
  update([](LoginPageState& s) { s.consent = !s.consent; });
}

boost::asio::awaitable<bool> LoginPageFlow::checkInfo() {
  // With consent already given, no dialog is shown.
  if (state()->consent) co_return true;
  auto shown = awaitDialog(_deps.ui, accountRoutes::agreeAgreementDialog.str());
  const auto answer = co_await std::move(shown);
  // A dismissal (null) or any answer but true leaves consent off and stops the log-in.
  if (answer != true) co_return false;
  update([](LoginPageState& s) { s.consent = true; });
  co_return true;
}

void LoginPageFlow::wechatLogin() {
  spawnPageStep(_deps.io, runWechatLogin());
}

boost::asio::awaitable<void> LoginPageFlow::runWechatLogin() {
  // Holding a strong pointer keeps the flow alive across the awaits, even if the page drops its
  // own reference.
  auto self = shared_from_this();
  auto check = checkInfo();
  if (!co_await std::move(check)) co_return;
  if (!_deps.isNetConnected()) {
    _deps.ui.showToast(text("supplement.noNet"));
    co_return;
  }
  if (!_wechat.available()) {
    // Without the SDK the same WeChat account logs in through the maker's web log-in page (a QR code
    // that the phone's WeChat scans).
    auto config = _deps.api.requestWxConfigPc();
    auto url = co_await std::move(config);
    // If the page was closed or disposed while the request ran, nothing is pushed.
    if (_closed) co_return;
    if (url.empty()) {
      // No page to open: the service could not be reached or named none.
      _deps.ui.showToast(text("supplement.noNet"));
      co_return;
    }
    pushPage(_deps.ui, accountRoutes::loginMacDialog, LoginMacDialogArgs{std::move(url)});
    co_return;
  }
  // A fresh random state for each request; onWeChatResponse accepts only a response that echoes
  // it.
  _pendingState = Uuid::v4();
  if (!_wechat.sendAuth(wechatScope, _pendingState)) {
    loginPageFlowLog().warning("The WeChat authorisation request could not be handed over");
    // With the state cleared, any later response is dropped, because an empty pending state
    // matches nothing.
    _pendingState.clear();
  }
}

void LoginPageFlow::onWeChatResponse(const WeChatResponse& response) {
  // Ignores responses that are not authorisations, responses that come while no request is
  // pending, and responses carrying another state.
  if (!response.isAuth || _pendingState.empty() || response.state != _pendingState) return;
  // Cleared before anything else, so a repeated response with the same state is ignored.
  _pendingState.clear();
  loginPageFlowLog().info("WeChat authorisation answered, type " + std::to_string(response.type));
  auto code = response.code.value_or("");
  // A response without a code ends the attempt quietly; the pending state is already cleared.
  if (code.empty()) return;
  spawnPageStep(_deps.io, finishWechatLogin(std::move(code)));
}

boost::asio::awaitable<void> LoginPageFlow::finishWechatLogin(std::string code) {
  auto self = shared_from_this();
  auto request = _deps.api.requestWxLogin(std::move(code));
  auto info = co_await std::move(request);
  // A failed exchange shows nothing here and leaves the page open.
  if (!info) co_return;
  _deps.api.uploadOaid(2);
  _deps.account.updateUserInfo(userFromWxInfo(*info));
  // The new session is checked right away, without waiting.
  _deps.account.startRefresh();
  close();
}

void LoginPageFlow::appleLogin() {
  spawnPageStep(_deps.io, runAppleLogin());
}

boost::asio::awaitable<void> LoginPageFlow::runAppleLogin() {
  auto self = shared_from_this();
  auto check = checkInfo();
  if (!co_await std::move(check)) co_return;
  if (!_deps.isNetConnected()) {
    _deps.ui.showToast(text("supplement.noNet"));
    co_return;
  }
  std::weak_ptr<LoginPageFlow> weak = weak_from_this();
  // The callback may come after the flow ended; the weak lock drops it then. A missing credential
  // does nothing.
  _apple.request([weak](std::optional<AppleCredential> credential) {
    auto flow = weak.lock();
    if (!flow || !credential) return;
    spawnPageStep(flow->_deps.io, flow->finishAppleLogin(std::move(*credential)));
  });
}

boost::asio::awaitable<void> LoginPageFlow::finishAppleLogin(AppleCredential credential) {
  auto self = shared_from_this();
  // Family name, then given name, with no separator: "Li" and "Wei" give "LiWei"; a missing part
  // counts as "".
  auto nickName = credential.familyName.value_or("") + credential.givenName.value_or("");
  // Busy is set for as long as the request runs and cleared once it answers, whether or not a user
  // came back.
  update([](LoginPageState& s) { s.busy = true; });
  auto request = _deps.api.requestAppleLogin(std::move(credential.authorizationCode),
                                             std::move(credential.identityToken), std::move(nickName),
                                             credential.userIdentifier.value_or(""));
  auto user = co_await std::move(request);
  update([](LoginPageState& s) { s.busy = false; });
  if (!user) {
    _deps.ui.showToast(text("account.not_logged_in"));
    co_return;
  }
  _deps.ui.showToast(text("login.login_success"));
  _deps.account.updateUserInfo(std::move(user));
  _deps.account.startRefresh();
  close();
}

void LoginPageFlow::openDocument(int which) {
  openAccountDocument(_deps, which);
}

void LoginPageFlow::close() {
  // Idempotent: a second close, or a close after dispose, closes no page again.
  if (_closed) return;
  _closed = true;
  _listener.reset();
  _deps.ui.closePage(accountRoutes::loginPage);
  if (_closesPhonePage) _deps.ui.closePage(accountRoutes::loginPhonePage);
}

}  // namespace kestrow
