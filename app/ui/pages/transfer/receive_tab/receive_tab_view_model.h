#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/transfer/transfer_screen_models.h"
#include "core/persistence/settings_state.h"
#include "pages/transfer/transfer_pages.h"

namespace kestrow {

// The receive tab's view model, shared by the desktop receive tab and the receive-method page: the
// nickname senders see, the details card (alias, addresses, port) and quick save. Without a core it
// shows a stopped server.
class ReceiveTabViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString nickname READ nickname NOTIFY changed)
  Q_PROPERTY(QString detailAlias READ detailAlias NOTIFY changed)
  Q_PROPERTY(QStringList detailIps READ detailIps NOTIFY changed)
  Q_PROPERTY(QString detailPort READ detailPort NOTIFY changed)
  Q_PROPERTY(bool quickSave READ quickSave NOTIFY changed)
  // Someone is guessing the receive PIN: how many addresses, while unknown devices are refused; else 0.
  Q_PROPERTY(int pinGuessers READ pinGuessers NOTIFY changed)
  Q_PROPERTY(bool showAdvanced READ showAdvanced NOTIFY changed)

 public:
  explicit ReceiveTabViewModel(TransferPageDeps deps, QObject* parent = nullptr);
  ~ReceiveTabViewModel() override;

  QString nickname() const { return QString::fromStdString(_view.nickname); }
  QString detailAlias() const { return QString::fromStdString(_view.detailAlias); }
  QStringList detailIps() const;
  QString detailPort() const { return QString::fromStdString(_view.detailPort); }
  bool quickSave() const { return _view.quickSave; }
  int pinGuessers() const { return static_cast<int>(std::min<std::int64_t>(_view.pinGuessers, 1'000'000)); }
  bool showAdvanced() const { return _showAdvanced; }

  Q_INVOKABLE void toggleAdvanced();
  // Stores the setting; turning it on asks the view to explain quick save (quickSaveNotice()).
  Q_INVOKABLE void setQuickSave(bool enabled);
  Q_INVOKABLE void openPasswordCode();
  Q_INVOKABLE void openReceiveMethods();
  // The "share it with them" link of the steps: the product's download page to the clipboard, and
  // the share dialog that says so.
  Q_INVOKABLE void shareApp();

 signals:
  void changed();
  void quickSaveNotice();

 private:
  void refresh();

  TransferPageDeps _deps;
  std::unique_ptr<StateMirror<SettingsState>> _settings;
  std::unique_ptr<StateMirror<std::optional<ServerState>>> _server;
  std::unique_ptr<StateMirror<NetworkState>> _network;
  ReceiveTabView _view;
  bool _showAdvanced = false;
};

}  // namespace kestrow
