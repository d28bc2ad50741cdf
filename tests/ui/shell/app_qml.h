#pragma once

#include <QDir>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickStyle>
#include <filesystem>
#include <memory>

#include "core/i18n/locale_settings.h"
#include "core/runtime/build_info.h"
#include "core/shell/maker_config.h"
#include "i18n/tr.h"
#include "shell/shell_kit.h"

namespace kestrow {

// A QML engine set up as the app sets up its own: the text tables as `Tr`, and the shell's theme,
// helpers and widgets. Every warning the engine reports is kept, so a test can require none.
// One per process (see appQml()): the singletons it registers are process-wide.
struct AppQml {
  static ShellKit::Options shellOptions() {
    ShellKit::Options o;
    o.maker = MakerConfig::load(MakerConfig::defaultPath());
    o.documentsPath = QDir::tempPath();
    o.executablePath = "/usr/bin/kestrow";
    o.configHome = std::filesystem::temp_directory_path() / "kestrow_ui_test_config";
    return o;
  }

  LocaleSettings settings{LocaleSettings::loadTables(std::filesystem::path(builtResourcesDir()) / "i18n"),
                          [] { return std::vector<PlatformLocale>{}; }};
  Tr tr{settings};
  ShellKit shell{shellOptions()};
  // The application's style, set before the engine first imports the controls, as the app sets it.
  bool _style = (QQuickStyle::setStyle(QStringLiteral("Material")), true);
  QQmlEngine engine;
  QList<QQmlError> warnings;

  AppQml() {
    tr.attach(engine);
    shell.registerShellTypes(engine);
    QObject::connect(&engine, &QQmlEngine::warnings,
                     [this](const QList<QQmlError>& more) { warnings << more; });
  }

  std::string warningText() const {
    std::string out;
    for (const auto& w : warnings) out += w.toString().toStdString() + "\n";
    return out;
  }
};

inline AppQml& appQml() {
  // Never destroyed: tearing Qt down among other static objects at exit crashes in its clean-up.
  static auto* qml = new AppQml;
  return *qml;
}

}  // namespace kestrow
