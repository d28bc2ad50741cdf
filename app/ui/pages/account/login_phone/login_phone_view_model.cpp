/*
 * Forwards the phone log-in page's actions to LoginPhoneFlow through an AccountFlowLink. QML
 * strings are converted to std::string when each task is captured, on the GUI thread, so no
 * QString is handed to the posted task. Unlike the other actions, back does not go through the
 * flow: it closes this page through the navigator, and does nothing without one.
 */
#include "pages/account/login_phone/login_phone_view_model.h"

#include "bridge/navigator.h"

namespace kestrow {

LoginPhoneViewModel::LoginPhoneViewModel(CoreLoop* loop, std::shared_ptr<LoginPhoneFlow> flow,
                                         Navigator* navigator, QObject* parent)
    : QObject(parent),
      _link(loop, std::move(flow), this, [this] { emit changed(); }),
      _navigator(navigator) {}

void LoginPhoneViewModel::toggleConsent() {
  _link.post([](LoginPhoneFlow& f) { f.toggleConsent(); });
}

void LoginPhoneViewModel::sendCode(const QString& phone) {
  _link.post([phone = phone.toStdString()](LoginPhoneFlow& f) { f.sendCode(phone); });
}

void LoginPhoneViewModel::login(const QString& phone, const QString& code) {
  _link.post(
      [phone = phone.toStdString(), code = code.toStdString()](LoginPhoneFlow& f) { f.login(phone, code); });
}

void LoginPhoneViewModel::openDocument(int which) {
  _link.post([which](LoginPhoneFlow& f) { f.openDocument(which); });
}

void LoginPhoneViewModel::otherLogin() {
  _link.post([](LoginPhoneFlow& f) { f.otherLogin(); });
}

void LoginPhoneViewModel::back() {
  if (_navigator) _navigator->closePageOf(this);
}

}  // namespace kestrow
