/*
 * Turns the log-in page's QML actions into calls on LoginPageFlow, each posted through an
 * AccountFlowLink whose callback emits changed, the notify signal of both properties. The flow is
 * opened as soon as the view model exists. back closes the flow, not the page.
 */
#include "pages/account/login/login_page_view_model.h"

namespace kestrow {

LoginPageViewModel::LoginPageViewModel(CoreLoop* loop, std::shared_ptr<LoginPageFlow> flow, QObject* parent)
    : QObject(parent), _link(loop, std::move(flow), this, [this] { emit changed(); }) {
  _link.post([](LoginPageFlow& f) { f.open(); });
}

void LoginPageViewModel::toggleConsent() {
  _link.post([](LoginPageFlow& f) { f.toggleConsent(); });
}

void LoginPageViewModel::wechatLogin() {
  _link.post([](LoginPageFlow& f) { f.wechatLogin(); });
}

void LoginPageViewModel::appleLogin() {
  _link.post([](LoginPageFlow& f) { f.appleLogin(); });
}

void LoginPageViewModel::openDocument(int which) {
  _link.post([which](LoginPageFlow& f) { f.openDocument(which); });
}

void LoginPageViewModel::back() {
  _link.post([](LoginPageFlow& f) { f.close(); });
}

}  // namespace kestrow
