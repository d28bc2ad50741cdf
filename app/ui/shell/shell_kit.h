#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

#include "bridge/state_mirror.h"
#include "core/persistence/settings_state.h"
#include "core/shell/auto_start_helper.h"
#include "core/shell/maker_config.h"
#include "shell/native/desktop_launcher.h"
#include "shell/native/file_opener.h"
#include "shell/native/native_helpers.h"
#include "shell/native/native_window_port.h"
#include "shell/native/tray_helper.h"
#include "shell/native/window_helper.h"
#include "shell/screen_analytics.h"
#include "shell/theme/app_theme.h"
#include "widgets/widgets_helper.h"

class QQmlEngine;
class QWindow;

namespace kestrow {

// The shell's desktop pieces, built once by the entry routine: theme, tray, window helpers, files
// and folders, autostart, and the QML side of the shared view components.
//
//   ShellKit shell({maker, documentsPath, QCoreApplication::applicationFilePath(), texts});
//   shell.registerShellTypes(engine);          // before loading QML
//   shell.attachWindow(window);  shell.initTray();
//
// GUI thread only; lives as long as the engine that uses it.
class ShellKit : public QObject {
  Q_OBJECT

 public:
  using Texts = std::function<QString(const QString& key)>;

  struct Options {
    MakerConfig maker;
    QString documentsPath;
    QString executablePath;
    // Key path to text ("tray.open"); until set, the tray shows built-in English labels.
    Texts texts;
    // The user's configuration directory; empty: from the environment.
    std::filesystem::path configHome;
    // Where the colour schemes are read; empty: those built into the program.
    std::filesystem::path colorSchemes;
  };

  // Throws only when given colour schemes that cannot be read.
  explicit ShellKit(Options options, QObject* parent = nullptr);
  ~ShellKit() override;

  // Registers the singletons `AppTheme`, `NativeHelpers`, `Widgets` and `Analytics` and every component of
  // qrc:/kestrow/widgets/ under the module "Kestrow" 1.0.
  void registerShellTypes(QQmlEngine& engine);

  void attachWindow(QWindow* window) { _windowPort.attach(window); }
  // Builds the tray icon and its menu; false when the desktop shows no tray.
  bool initTray();
  void destroyTray() { _tray.destroyTray(); }
  // The sleep flag follows showFromTray (false) and hideToTray (true).
  void setSleepSink(WindowHelper::SleepSink sleep) { _window.setSleepSink(std::move(sleep)); }
  void setTexts(Texts texts) { _texts = std::move(texts); }
  // The theme follows the colour mode of the settings from now on.
  void followSettings(StateMirror<SettingsState>& settings);

  AppTheme& theme() { return _theme; }
  TrayHelper& tray() { return _tray; }
  WindowHelper& window() { return _window; }
  FileOpener& files() { return _files; }
  AutoStartHelper& autoStart() { return _autoStart; }
  NativeHelpers& native() { return _native; }
  ScreenAnalytics& analytics() { return _analytics; }

 private:
  QString text(const QString& key, const QString& fallback) const;

  Texts _texts;
  AppTheme _theme;
  SystemDesktopLauncher _launcher;
  FileOpener _files;
  AutoStartHelper _autoStart;
  TrayHelper _tray;
  QtNativeWindow _windowPort;
  WindowHelper _window;
  NativeHelpers _native;
  WidgetsHelper _widgets;
  ScreenAnalytics _analytics;
};

}  // namespace kestrow
