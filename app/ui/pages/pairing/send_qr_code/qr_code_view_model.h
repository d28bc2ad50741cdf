#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "core/features/pairing/qr_code_shower.h"
#include "dialogs/send/share_app_link.h"
#include "pages/pairing/pairing_flow_link.h"

namespace kestrow {

// The own QR code for the send page and the code dialog, mirrored from QrCodeShower. The code window
// opens with this object and closes when it goes; `paired` fires once when a peer paired through it.
class QrCodeViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString code READ code NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
  // A second device that asked while the first waited for confirmation (its address); empty: none.
  Q_PROPERTY(QString secondDevice READ secondDevice NOTIFY changed)
  Q_PROPERTY(bool hasFiles READ hasFiles CONSTANT)

 public:
  // Without a core (a view opened outside the app) it shows an empty code.
  // A pairing closes the page `closeRoute` through the navigator (none: the view closes itself on
  // `paired`).
  QrCodeViewModel(CoreLoop* loop, std::shared_ptr<QrCodeShower> shower, Navigator* navigator = nullptr,
                  QString closeRoute = {}, bool hasFiles = false, QObject* parent = nullptr);

  QString code() const { return QString::fromStdString(_link.state().code); }
  bool offline() const { return _link.state().offline; }
  bool refreshing() const { return _link.state().refreshing; }
  QString secondDevice() const { return QString::fromStdString(_link.state().secondDevice); }
  bool hasFiles() const { return _hasFiles; }

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void restart();
  // The "share it with them" link of the steps.
  Q_INVOKABLE void shareApp() const { _shareLink(); }
  void setShareLink(ShareAppLink link) { _shareLink = std::move(link); }

 signals:
  void changed();
  void paired();

 private:
  bool _hasFiles;
  ShareAppLink _shareLink;
  PairingFlowLink<QrCodeShower, QrCodeState> _link;
};

}  // namespace kestrow
