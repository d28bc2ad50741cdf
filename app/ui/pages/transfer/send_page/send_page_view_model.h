#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "bridge/state_mirror.h"
#include "core/features/transfer/transfer_screen_models.h"
#include "core/runtime/subscription.h"
#include "pages/transfer/transfer_pages.h"

namespace kestrow {

// The send page: the own device and the target, the status of the offer, and one button that
// cancels (while waiting) or closes. It closes on the close-transfer event of its own session only.
class SendPageViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
  Q_PROPERTY(bool showDevices READ showDevices NOTIFY changed)
  Q_PROPERTY(QString ownName READ ownName NOTIFY changed)
  Q_PROPERTY(QString ownDeviceType READ ownDeviceType NOTIFY changed)
  Q_PROPERTY(QString ownIp READ ownIp NOTIFY changed)
  Q_PROPERTY(QString targetName READ targetName NOTIFY changed)
  Q_PROPERTY(QString targetDeviceType READ targetDeviceType NOTIFY changed)
  Q_PROPERTY(QString targetIp READ targetIp NOTIFY changed)
  Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
  Q_PROPERTY(bool errorInfo READ errorInfo NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(QString buttonKey READ buttonKey NOTIFY changed)

 public:
  SendPageViewModel(TransferPageDeps deps, QString sessionId, bool closeOnExit, QObject* parent = nullptr);
  ~SendPageViewModel() override;

  bool hasSession() const { return _view.hasSession; }
  bool showDevices() const { return _view.hasSession || _remembered.has_value(); }
  QString ownName() const;
  QString ownDeviceType() const;
  QString ownIp() const;
  QString targetName() const { return QString::fromStdString(_view.targetName); }
  QString targetDeviceType() const {
    return QString::fromStdString(std::string(enumName(_view.target.deviceType)));
  }
  QString targetIp() const { return QString::fromStdString(_view.target.ip); }
  QString statusKey() const { return QString::fromStdString(_view.statusKey); }
  bool errorInfo() const { return _view.errorInfo; }
  QString errorMessage() const { return QString::fromStdString(_view.errorMessage.value_or("")); }
  QString buttonKey() const { return QString::fromStdString(_view.buttonKey); }
  const SendPageView& view() const { return _view; }

  // What the error dialog shows for the session's error, in the language shown.
  Q_INVOKABLE QString errorDialogText() const { return kestrow::errorDialogText(_deps, errorMessage()); }
  // The button: cancel the session, then leave.
  Q_INVOKABLE void close();
  // Back navigation: cancels when the page was opened to do so; the page always goes.
  Q_INVOKABLE bool back();

 signals:
  void changed();

 private:
  void refresh();
  void cancel();
  void leave();

  TransferPageDeps _deps;
  std::string _sessionId;
  bool _closeOnExit;
  std::unique_ptr<StateMirror<SendSessions>> _sends;
  std::unique_ptr<StateMirror<std::vector<FavoriteDevice>>> _favorites;
  std::unique_ptr<StateMirror<Device>> _own;
  std::optional<Device> _remembered;
  std::optional<Device> _rememberedOwn;
  SendPageView _view;
  Subscription _events;
  bool _left = false;
};

}  // namespace kestrow
