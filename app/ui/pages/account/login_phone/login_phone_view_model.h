/*
 * Declares the phone log-in view model. Its four state properties are read from the flow state
 * held by its AccountFlowLink and share the changed signal, so any state change makes QML re-read
 * all four. The two length limits are LoginPhoneFlow constants, exposed as CONSTANT properties for
 * the input fields.
 */
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "core/features/account/login_phone_flow.h"
#include "pages/account/account_flow_link.h"

namespace kestrow {

class Navigator;

// The phone log-in page: number and code fields, the code request with its count-down, the consent
// box, the sign-in button and the link to the other log-in methods.
class LoginPhoneViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool consent READ consent NOTIFY changed)
  Q_PROPERTY(QString codeLabel READ codeLabel NOTIFY changed)
  Q_PROPERTY(bool counting READ counting NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(int maxPhoneLength READ maxPhoneLength CONSTANT)
  Q_PROPERTY(int maxCodeLength READ maxCodeLength CONSTANT)

 public:
  LoginPhoneViewModel(CoreLoop* loop, std::shared_ptr<LoginPhoneFlow> flow, Navigator* navigator,
                      QObject* parent = nullptr);

  bool consent() const { return _link.state().consent; }
  // The label is converted from the state's std::string on every read.
  QString codeLabel() const { return QString::fromStdString(_link.state().codeLabel); }
  bool counting() const { return _link.state().counting; }
  bool busy() const { return _link.state().busy; }
  int maxPhoneLength() const { return LoginPhoneFlow::maxPhoneLength; }
  int maxCodeLength() const { return LoginPhoneFlow::maxCodeLength; }

  Q_INVOKABLE void toggleConsent();
  Q_INVOKABLE void sendCode(const QString& phone);
  Q_INVOKABLE void login(const QString& phone, const QString& code);
  Q_INVOKABLE void openDocument(int which);
  Q_INVOKABLE void otherLogin();
  Q_INVOKABLE void back();

 signals:
  void changed();

 private:
  // Holds the flow and its latest state; the constructor gives it this object and a callback that
  // emits changed.
  AccountFlowLink<LoginPhoneFlow, LoginPhoneState> _link;
  // May be null, in which case back does nothing.
  Navigator* _navigator;
};

}  // namespace kestrow
