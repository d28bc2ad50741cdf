#pragma once

#include <QObject>
#include <memory>

#include "core/features/account/login_page_flow.h"
#include "pages/account/account_flow_link.h"

namespace kestrow {

// The log-in page: the consent box, the WeChat button, the hidden Apple button, the document links.
class LoginPageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool consent READ consent NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  LoginPageViewModel(CoreLoop* loop, std::shared_ptr<LoginPageFlow> flow, QObject* parent = nullptr);

  bool consent() const { return _link.state().consent; }
  bool busy() const { return _link.state().busy; }

  Q_INVOKABLE void toggleConsent();
  Q_INVOKABLE void wechatLogin();
  Q_INVOKABLE void appleLogin();
  // 0 the user agreement, 1 the privacy policy.
  Q_INVOKABLE void openDocument(int which);
  // The back arrow and the platform's back action.
  Q_INVOKABLE void back();

 signals:
  void changed();

 private:
  AccountFlowLink<LoginPageFlow, LoginPageState> _link;
};

}  // namespace kestrow
