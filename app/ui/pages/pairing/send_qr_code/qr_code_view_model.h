#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/pairing/qr_code_shower.h"

namespace kestrow {

class CoreLoop;
class Navigator;

// The own QR code for the send page and the code dialog, mirrored from QrCodeShower. The code window
// opens with this object and closes when it goes; `paired` fires once when a peer paired through it.
class QrCodeViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString code READ code NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
  Q_PROPERTY(bool hasFiles READ hasFiles CONSTANT)

 public:
  // Without a core (a view opened outside the app) it shows an empty code.
  // A pairing closes the page `closeRoute` through the navigator (none: the view closes itself on
  // `paired`).
  QrCodeViewModel(CoreLoop* loop, std::shared_ptr<QrCodeShower> shower, Navigator* navigator = nullptr,
                  QString closeRoute = {}, bool hasFiles = false, QObject* parent = nullptr);
  ~QrCodeViewModel() override;

  QString code() const { return QString::fromStdString(_state->code); }
  bool offline() const { return _state->offline; }
  bool refreshing() const { return _state->refreshing; }
  bool hasFiles() const { return _hasFiles; }

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void restart();

 signals:
  void changed();
  void paired();

 private:
  void post(void (QrCodeShower::*call)());

  CoreLoop* _loop;
  std::shared_ptr<QrCodeShower> _shower;
  Navigator* _navigator;
  QString _closeRoute;
  bool _hasFiles;
  bool _pairedSeen = false;
  std::unique_ptr<StateMirror<QrCodeState>> _mirror;
  std::shared_ptr<const QrCodeState> _state;
};

}  // namespace kestrow
