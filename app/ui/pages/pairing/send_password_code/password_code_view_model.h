#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "core/features/pairing/password_code_vm.h"
#include "dialogs/send/share_app_link.h"
#include "pages/pairing/pairing_flow_link.h"

namespace kestrow {

// Both password-code pages, mirrored from PasswordCodeVm: the own code (sending side), the attempt
// with a typed code (receiving side). `paired` fires once when a peer connected by the shown code.
class PasswordCodeViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString code READ code NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool codeError READ codeError NOTIFY changed)
  // The person at the device behind the typed code refused this device.
  Q_PROPERTY(bool refused READ refused NOTIFY changed)
  // A second device that asked while the first waited for confirmation (its address); empty: none.
  Q_PROPERTY(QString secondDevice READ secondDevice NOTIFY changed)
  Q_PROPERTY(int maxLength READ maxLength CONSTANT)

 public:
  // A pairing closes the page `closeRoute` through the navigator.
  PasswordCodeViewModel(CoreLoop* loop, std::shared_ptr<PasswordCodeVm> vm, Navigator* navigator = nullptr,
                        QString closeRoute = {}, QObject* parent = nullptr);

  QString code() const { return QString::fromStdString(_link.state().code); }
  bool busy() const { return _link.state().busy; }
  bool codeError() const { return _link.state().codeError; }
  bool refused() const { return _link.state().refused; }
  QString secondDevice() const { return QString::fromStdString(_link.state().secondDevice); }
  int maxLength() const { return PasswordCodeVm::maxCodeLength; }

  // The receive button or Enter.
  Q_INVOKABLE void attempt(const QString& typed);
  // Puts the own code on the clipboard; false when there is none.
  Q_INVOKABLE bool copyCode();
  // The "share it with them" link of the steps.
  Q_INVOKABLE void shareApp() const { _shareLink(); }
  void setShareLink(ShareAppLink link) { _shareLink = std::move(link); }

 signals:
  void changed();
  void paired();

 private:
  PairingFlowLink<PasswordCodeVm, PasswordCodeState> _link;
  ShareAppLink _shareLink;
};

}  // namespace kestrow
