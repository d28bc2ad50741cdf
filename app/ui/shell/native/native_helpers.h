#pragma once

#include <QObject>
#include <QString>

#include "core/shell/auto_start_helper.h"
#include "core/shell/configs.h"
#include "shell/native/file_opener.h"
#include "shell/native/tray_helper.h"
#include "shell/native/window_helper.h"

namespace kestrow {

// The desktop as QML reaches it, as the singleton `NativeHelpers` of the module "Kestrow": files and
// folders, the autostart entry, the window and the tray, and the request for a toast that the
// root view's toast host shows. GUI thread only.
class NativeHelpers : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayChanged)
  Q_PROPERTY(bool notWaylandDesktop READ notWaylandDesktop CONSTANT)
  Q_PROPERTY(QString documentsPath READ documentsPath CONSTANT)

 public:
  NativeHelpers(FileOpener& files, AutoStartHelper& autoStart, WindowHelper& window, TrayHelper& tray,
                QString documentsPath, QObject* parent = nullptr);

  // The maker's page addresses come from `configs`; the language code ("zh", "en") picks their
  // variant, the user code and the device model fill the feedback and customer-service pages.
  struct WebPageSources {
    std::function<std::string()> languageCode;
    std::function<std::optional<std::string>()> userCode;
    std::function<std::optional<std::string>()> deviceModel;
  };
  void setConfigs(Configs* configs, WebPageSources sources) {
    _configs = configs;
    _sources = std::move(sources);
  }

  bool trayAvailable() const { return _tray.available(); }
  bool notWaylandDesktop() const;
  QString documentsPath() const { return _documentsPath; }

  Q_INVOKABLE void openFile(const QString& path) { _files.openFile(path); }
  Q_INVOKABLE bool openFolder(const QString& path) { return _files.openFolder(path); }
  Q_INVOKABLE bool openDocumentsDirectory() { return _files.openDocumentsDirectory(_documentsPath); }
  Q_INVOKABLE bool openWebPage(const QString& url);
  // Addresses of the maker's pages for the current language; "" before the configuration is set.
  Q_INVOKABLE QString userAgreementUrl() const;
  Q_INVOKABLE QString privacyPolicyUrl() const;
  Q_INVOKABLE QString customerServiceUrl();
  // Opens the feedback page in the browser.
  Q_INVOKABLE bool feedbackSuggestion();
  // The chosen folder, or "" when the user cancels.
  Q_INVOKABLE QString pickDirectoryPath(const QString& title = {});
  // Opens the folder that holds the log file, or asks for the toast "暂无日志" when there is none.
  Q_INVOKABLE bool revealLogFolder();

  Q_INVOKABLE bool enableAutoStart(bool startHidden) { return _autoStart.enableAutoStart(startHidden); }
  Q_INVOKABLE bool disableAutoStart() { return _autoStart.disableAutoStart(); }
  Q_INVOKABLE bool isAutoStartEnabled() const { return _autoStart.isAutoStartEnabled(); }
  Q_INVOKABLE bool isAutoStartHidden() const { return _autoStart.isAutoStartHidden(); }

  Q_INVOKABLE void showFromTray() { _window.showFromTray(); }
  Q_INVOKABLE void hideToTray() { _window.hideToTray(); }

  // A toast with a white background and red text, shown for `seconds`.
  Q_INVOKABLE void showWhiteSnackBar(const QString& text, int seconds) {
    emit toastRequested(text, seconds, true);
  }
  Q_INVOKABLE void showToast(const QString& text, int seconds = 2) {
    emit toastRequested(text, seconds, false);
  }

 signals:
  void trayChanged();
  void toastRequested(const QString& text, int seconds, bool white);

 private:
  FileOpener& _files;
  AutoStartHelper& _autoStart;
  WindowHelper& _window;
  TrayHelper& _tray;
  QString _documentsPath;
  Configs* _configs = nullptr;
  WebPageSources _sources;

  bool china() const;
};

}  // namespace kestrow
