/*
 * Builds and wires the desktop side of the shell. The constructor loads the colour schemes into
 * the theme and joins the file opener, autostart, window and tray helpers into one NativeHelpers
 * object. registerShellTypes then publishes the theme, the native helpers, the widgets helper and
 * analytics to QML through file-wide pointers that the singleton factories read on demand.
 * followSettings keeps the theme in step with the settings mirror, and initTray builds the tray
 * menu from the shell's texts.
 */
#include "shell/shell_kit.h"

#include <QDir>
#include <QIcon>
#include <QPointer>
#include <QQmlEngine>

#include "widgets/themed_picture_provider.h"
#include "widgets/thumbnail_provider.h"

namespace kestrow {
namespace {

// The singletons are registered once per process; each engine gets the objects of the shell that
// registered last (tests build more than one).
QPointer<AppTheme> gTheme;
QPointer<NativeHelpers> gNative;
QPointer<WidgetsHelper> gWidgets;
QPointer<ScreenAnalytics> gAnalytics;

template <class T>
void registerSingleton(const char* name, QPointer<T>& slot) {
  // The slot is read when an engine first asks for the singleton, not at registration. A QPointer
  // reads null once its object is destroyed, and the engine then gets no object. C++ ownership
  // keeps the engine from deleting a shell member.
  qmlRegisterSingletonType<T>("Kestrow", 1, 0, name, [&slot](QQmlEngine*, QJSEngine*) -> QObject* {
    QObject* object = slot.data();
    if (object) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
  });
}

// An empty path means none was given. The environment's configuration home is used instead, and
// the temporary directory when the environment names none.
std::filesystem::path configHomeOr(const std::filesystem::path& given) {
  if (!given.empty()) return given;
  return AutoStartHelper::configHomeFromEnvironment().value_or(std::filesystem::temp_directory_path());
}

}  // namespace

// Members are built in declaration order, and _files, _window and _native are built from members
// declared before them, so that order in the header must be kept. A colour-scheme file that cannot
// be read or parsed throws ColorSchemeError out of this constructor.
ShellKit::ShellKit(Options options, QObject* parent)
    : QObject(parent),
      _texts(std::move(options.texts)),
      _theme(ThemeSchemes::load(options.colorSchemes.empty() ? ThemeSchemes::defaultPath()
                                                             : options.colorSchemes)),
      _files(_launcher),
      _autoStart(configHomeOr(options.configHome), options.maker.packageName, options.maker.appName,
                 options.executablePath.toStdString()),
      _window(_windowPort, [this] { return _tray.available(); }),
      _native(_files, _autoStart, _window, _tray, options.documentsPath) {
  _theme.setDynamicColors(AppTheme::getDynamicColors());
  _theme.setSystemDark(AppTheme::desktopPrefersDark());
}

ShellKit::~ShellKit() {
  _tray.destroyTray();
}

void ShellKit::registerShellTypes(QQmlEngine& engine) {
  // Each provider is added only when the engine has none under that id, so calling this twice on
  // one engine adds nothing the second time.
  if (!engine.imageProvider(ThumbnailProvider::kId))
    engine.addImageProvider(ThumbnailProvider::kId, new ThumbnailProvider);
  if (!engine.imageProvider(ThemedPictureProvider::kId))
    engine.addImageProvider(ThemedPictureProvider::kId, new ThemedPictureProvider);
  gTheme = &_theme;
  gNative = &_native;
  gWidgets = &_widgets;
  gAnalytics = &_analytics;
  static const bool registered = [] {
    registerSingleton<AppTheme>("AppTheme", gTheme);
    registerSingleton<NativeHelpers>("NativeHelpers", gNative);
    registerSingleton<WidgetsHelper>("Widgets", gWidgets);
    registerSingleton<ScreenAnalytics>("Analytics", gAnalytics);
    // The type names stay alive for the life of the process, whatever the registry keeps of them.
    static std::vector<QByteArray> names;
    const QDir widgets(QStringLiteral(":/kestrow/widgets"));
    for (const auto& file : widgets.entryList({QStringLiteral("*.qml")}, QDir::Files)) {
      // chopped(4) drops ".qml", so a file Card.qml becomes the type Card in module Kestrow 1.0.
      names.push_back(file.chopped(4).toUtf8());
      qmlRegisterType(QUrl(QStringLiteral("qrc:/kestrow/widgets/") + file), "Kestrow", 1, 0,
                      names.back().constData());
    }
    return true;
  }();
  (void)registered;
}

QString ShellKit::text(const QString& key, const QString& fallback) const {
  if (!_texts) return fallback;
  const auto value = _texts(key);
  // A lookup that returns the key itself counts as untranslated. If texts("tray.open") gives back
  // "tray.open", the tray shows "Open".
  return value.isEmpty() || value == key ? fallback : value;
}

void ShellKit::followSettings(StateMirror<SettingsState>& settings) {
  const auto apply = [this, &settings] {
    if (const auto& state = settings.state()) {
      _theme.setColorMode(state->colorMode);
      _theme.setThemeMode(state->theme);
    }
  };
  // The theme is applied once now, then again on every change of the mirror. A mirror with no
  // state yet leaves the theme as it is.
  apply();
  connect(&settings, &StateMirrorBase::changed, this, apply);
}

bool ShellKit::initTray() {
  // Read once: a later change of language does not change the menu.
  const TrayHelper::Labels labels{text("tray.open", "Open"), text("tray.close", "Quit"),
                                  text("appName", "Kestrow")};
  const bool shown = _tray.initTray(QIcon(QStringLiteral(":/kestrow/img/home_logo.svg")), labels);
  // Emitted whether or not the tray could be shown, so anything bound to NativeHelpers rereads the
  // tray's state.
  emit _native.trayChanged();
  return shown;
}

}  // namespace kestrow
