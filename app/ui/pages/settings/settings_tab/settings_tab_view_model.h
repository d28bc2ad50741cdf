#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "bridge/state_mirror.h"
#include "core/features/settings/settings_tab_controller.h"

namespace kestrow {

class CoreLoop;
class LocaleSettings;
class Navigator;

// The view model of the settings screens (the desktop page, the narrow layout's tab and its "more"
// page): what the rows show, mirrored from one SettingsTabController, and the taps, posted to it.
// The controller starts with the page and is disposed with it.
class SettingsTabViewModel : public QObject {
  Q_OBJECT
  // The chosen language's own name; empty while the device language is followed.
  Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
  Q_PROPERTY(QString alias READ alias NOTIFY changed)
  Q_PROPERTY(bool needsRestart READ needsRestart NOTIFY changed)
  Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY changed)
  Q_PROPERTY(bool autoFinish READ autoFinish NOTIFY changed)
  Q_PROPERTY(bool openPin READ openPin NOTIFY changed)
  Q_PROPERTY(bool showPwd READ showPwd NOTIFY changed)
  // The PIN's digits while the user chose to see them, else "****".
  Q_PROPERTY(QString pinText READ pinText NOTIFY changed)
  Q_PROPERTY(bool quickSave READ quickSave NOTIFY changed)
  Q_PROPERTY(bool portWarning READ portWarning NOTIFY changed)
  Q_PROPERTY(bool multicastWarning READ multicastWarning NOTIFY changed)
  // Set by a tap on restart and cleared a second after the last tap; the icon turns meanwhile.
  Q_PROPERTY(bool restarting READ restarting NOTIFY restartingChanged)
  // The signed-in account and its buttons; null where the screen has no core.
  Q_PROPERTY(QObject* account READ account CONSTANT)

 public:
  static constexpr int restartSpinMs = 1000;

  // Without a controller (a page opened outside the app) the page shows the default settings.
  SettingsTabViewModel(CoreLoop* loop, Navigator* navigator, const LocaleSettings* locales,
                       std::shared_ptr<SettingsTabController> controller, QObject* parent = nullptr);
  ~SettingsTabViewModel() override;

  QString languageName() const;
  QString alias() const { return QString::fromStdString(_vm->settings.alias); }
  bool needsRestart() const { return _vm->needsRestart(); }
  bool serverRunning() const { return _vm->serverState.has_value(); }
  bool autoFinish() const { return _vm->settings.autoFinish; }
  bool openPin() const { return _vm->settings.openPin; }
  bool showPwd() const { return _vm->settings.showPwd; }
  QString pinText() const;
  bool quickSave() const { return _vm->settings.quickSave; }
  bool portWarning() const { return _vm->portWarning(); }
  bool multicastWarning() const { return _vm->multicastWarning(); }
  bool restarting() const { return _restarting; }
  QObject* account() const { return _account.get(); }
  // The account area goes with this screen.
  void setAccount(std::unique_ptr<QObject> account) { _account = std::move(account); }

  Q_INVOKABLE void back();
  Q_INVOKABLE void tapLanguage();
  Q_INVOKABLE void editAlias();
  // Start while stopped, restart (with the spinner) while running.
  Q_INVOKABLE void tapServer();
  // Only while running.
  Q_INVOKABLE void stopServer();
  Q_INVOKABLE void toggleAutoFinish();
  Q_INVOKABLE void toggleOpenPin();
  Q_INVOKABLE void toggleShowPwd();
  Q_INVOKABLE void changePin();
  Q_INVOKABLE void toggleQuickSave();
  Q_INVOKABLE void openAbout();
  Q_INVOKABLE void checkForUpdate();
  Q_INVOKABLE void openMore();

 signals:
  void changed();
  void restartingChanged();

 private:
  void post(std::function<void(SettingsTabController&)> call);

  CoreLoop* _loop;
  Navigator* _navigator;
  const LocaleSettings* _locales;
  std::shared_ptr<SettingsTabController> _controller;
  std::unique_ptr<StateMirror<SettingsTabVm>> _mirror;
  std::shared_ptr<const SettingsTabVm> _vm;
  QTimer _spin;
  bool _restarting = false;
  std::unique_ptr<QObject> _account;
};

}  // namespace kestrow
