#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <optional>

#include "core/persistence/color_mode.h"
#include "shell/theme/color_scheme.h"

namespace kestrow {

// The application's theme for QML, as the singleton `AppTheme` of the module "Kestrow": the colour
// scheme chosen by the colour mode and the system colours, and the styles of input fields and
// buttons. The root window maps it onto the Material style:
//
//   Material.theme: AppTheme.dark ? Material.Dark : Material.Light
//   Material.primary: AppTheme.primary;  Material.accent: AppTheme.primary
//   Material.background: AppTheme.background;  Material.foreground: AppTheme.onSurface
//
// Every scheme role is in `colors` (`AppTheme.colors.secondaryContainer`). GUI thread only.
class AppTheme : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString colorMode READ colorModeName NOTIFY changed)
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(QVariantMap colors READ colors NOTIFY changed)
  Q_PROPERTY(QColor seedColor READ seedColor CONSTANT)
  // Whether the system offers colours: without them the colour mode `system` is not offered.
  Q_PROPERTY(bool hasSystemColors READ hasSystemColors NOTIFY changed)
  Q_PROPERTY(QColor primary READ primary NOTIFY changed)
  Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
  Q_PROPERTY(QColor background READ background NOTIFY changed)
  Q_PROPERTY(QColor surface READ surface NOTIFY changed)
  Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
  Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
  Q_PROPERTY(QColor outline READ outline NOTIFY changed)
  // Input fields: filled with `fillColor`, outlined in it, corner radius and inner spacing below.
  Q_PROPERTY(QColor fillColor READ fillColor NOTIFY changed)
  Q_PROPERTY(int inputRadius READ inputRadius CONSTANT)
  Q_PROPERTY(int inputPaddingHorizontal READ inputPaddingHorizontal CONSTANT)
  Q_PROPERTY(int inputPaddingVertical READ inputPaddingVertical CONSTANT)
  // Elevated and text buttons share their inner spacing.
  Q_PROPERTY(int buttonPaddingHorizontal READ buttonPaddingHorizontal CONSTANT)
  Q_PROPERTY(int buttonPaddingVertical READ buttonPaddingVertical CONSTANT)
  Q_PROPERTY(QColor elevatedButtonForeground READ elevatedButtonForeground NOTIFY changed)
  Q_PROPERTY(QColor navigationIconColor READ navigationIconColor NOTIFY changed)
  // Every dialog and sheet: the card it stands on, the dim over the window behind it, and the
  // placeholder of its input fields. The same in both themes in kind: a dark scrim, a card a step
  // above the page (white on light schemes), placeholders that stay readable on the card.
  Q_PROPERTY(QColor dialogColor READ dialogColor NOTIFY changed)
  Q_PROPERTY(QColor scrimColor READ scrimColor NOTIFY changed)
  Q_PROPERTY(QColor hintColor READ hintColor NOTIFY changed)
  // The program's drawings are made in the roles of the seed's light scheme; this names, for each role
  // they use, its colour there and here ("595992C2C1FF-..."), for Widgets.themedPicture().
  Q_PROPERTY(QString pictureColors READ pictureColors NOTIFY changed)

 public:
  explicit AppTheme(ThemeSchemes schemes, QObject* parent = nullptr);

  // The scheme a colour mode shows: `system` the system's light scheme, `drovik` the seed's light
  // scheme, `oled` a dark scheme on black, `yaru` the Ubuntu-style light scheme. Without system
  // colours, `system` uses the seed's light scheme and `oled` the seed's dark one (its light one
  // would put dark text on black). With `dark` each mode shows its dark scheme: the system's or the
  // seed's, and for `yaru` the seed's dark scheme in the Ubuntu orange.
  static ColorScheme schemeFor(ColorMode mode, const std::optional<DynamicColors>& system,
                               const ThemeSchemes& schemes, bool dark = false);
  // The system's colour schemes: a light and a dark scheme generated from the desktop's accent
  // colour (read once per process), or none when the desktop offers no accent colour.
  static std::optional<DynamicColors> getDynamicColors();
  // Whether the desktop's own palette is dark (a dark window background); false without a GUI.
  static bool desktopPrefersDark();

  // The status-bar style of mobile systems; a desktop window has no status bar to style.
  Q_INVOKABLE void updateSystemOverlayStyle() {}

  void setColorMode(ColorMode mode);
  // Light, dark, or as the desktop is (`setSystemDark`).
  void setThemeMode(ThemeMode mode);
  void setSystemDark(bool dark);
  ThemeMode themeMode() const { return _themeMode; }
  // Whether the schemes are dark now, from the theme mode and the desktop.
  bool darkMode() const {
    return _themeMode == ThemeMode::dark || (_themeMode == ThemeMode::system && _systemDark);
  }
  void setDynamicColors(std::optional<DynamicColors> colors);
  ColorMode colorMode() const { return _mode; }
  const ColorScheme& scheme() const { return _scheme; }

  QString colorModeName() const { return QString::fromLatin1(kestrow::colorModeName(_mode)); }
  bool dark() const { return _scheme.dark(); }
  QVariantMap colors() const { return _colors; }
  QColor seedColor() const { return _schemes.seed; }
  bool hasSystemColors() const { return _system.has_value(); }
  QColor primary() const { return _scheme.color("primary"); }
  QColor onPrimary() const { return _scheme.color("onPrimary"); }
  QColor background() const { return _scheme.color("background"); }
  QColor surface() const { return _scheme.color("surface"); }
  QColor onSurface() const { return _scheme.color("onSurface"); }
  QColor onSurfaceVariant() const { return _scheme.color("onSurfaceVariant"); }
  QColor outline() const { return _scheme.color("outline"); }
  QColor fillColor() const;
  int inputRadius() const { return 5; }
  int inputPaddingHorizontal() const { return 10; }
  int inputPaddingVertical() const { return 0; }
  int buttonPaddingHorizontal() const { return 16; }
  int buttonPaddingVertical() const { return 16; }  // 8, plus the desktop's extra 8
  QColor elevatedButtonForeground() const;
  QColor navigationIconColor() const;
  QColor dialogColor() const;
  QColor scrimColor() const;
  QColor hintColor() const;
  QString pictureColors() const;

 signals:
  void changed();

 private:
  void rebuild();

  ThemeSchemes _schemes;
  ColorMode _mode = ColorMode::system;
  ThemeMode _themeMode = ThemeMode::system;
  bool _systemDark = false;
  std::optional<DynamicColors> _system;
  ColorScheme _scheme;
  QVariantMap _colors;
};

}  // namespace kestrow
