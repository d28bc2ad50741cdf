#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/account/account_controller.h"

namespace kestrow {

class Navigator;

// The account as the settings screens show it: who is logged in, the way to sign in, and signing out
// after the confirmation.
class AccountAreaViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isLogin READ isLogin NOTIFY changed)
  // The nick name, else the user name, else the phone number as the service gave it.
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)

 public:
  AccountAreaViewModel(CoreLoop& loop, AccountController& account, Navigator* navigator,
                       QObject* parent = nullptr);

  bool isLogin() const { return _mirror.state()->isLogin; }
  QString displayName() const;

  Q_INVOKABLE void login();
  // Shows LogoffDialog; its confirmation logs out.
  Q_INVOKABLE void logout();

 signals:
  void changed();

 private:
  CoreLoop& _loop;
  AccountController& _account;
  Navigator* _navigator;
  StateMirror<AccountState> _mirror;
};

}  // namespace kestrow
