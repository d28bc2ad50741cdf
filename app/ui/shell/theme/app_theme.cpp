/*
 * Holds one current colour scheme and its role map for QML, and recomputes both whenever an input
 * changes: colour mode, theme mode, desktop darkness or system colours. Every setter goes through
 * rebuild, which picks the scheme with schemeFor and emits changed. The derived colours for
 * inputs, buttons, dialogs and drawings are read from that scheme on each call.
 */
#include "shell/theme/app_theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSet>

#include "core/runtime/logger.h"
#include "shell/theme/desktop_accent.h"
#include "shell/theme/seed_scheme.h"

namespace kestrow {

// Building here means readers never see an empty scheme. With the defaults (mode system, theme
// system, light desktop, no system colours), this is the seed's light scheme.
AppTheme::AppTheme(ThemeSchemes schemes, QObject* parent) : QObject(parent), _schemes(std::move(schemes)) {
  rebuild();
}

ColorScheme AppTheme::schemeFor(ColorMode mode, const std::optional<DynamicColors>& system,
                                const ThemeSchemes& schemes, bool dark) {
  switch (mode) {
    case ColorMode::system:
      if (dark) return system ? system->dark : schemes.dark;
      return system ? system->light : schemes.light;
    case ColorMode::drovik:
      return dark ? schemes.dark : schemes.light;
    // The copy has its background and surface forced to black. It keeps the dark flag even under a
    // light theme mode, so dark() and every colour that depends on it treat oled as dark.
    case ColorMode::oled: {
      auto scheme = system ? system->dark : schemes.dark;
      scheme.setColor("background", Qt::black);
      scheme.setColor("surface", Qt::black);
      return scheme;
    }
    // In dark, only primary and onPrimary come from the yaru scheme; every other role is the
    // seed's dark scheme.
    case ColorMode::yaru: {
      if (!dark) return schemes.yaru;
      auto scheme = schemes.dark;
      scheme.setColor("primary", schemes.yaru.color("primary"));
      scheme.setColor("onPrimary", schemes.yaru.color("onPrimary"));
      return scheme;
    }
  }
  // Reached only for a mode value outside the listed cases.
  return schemes.light;
}

std::optional<DynamicColors> AppTheme::getDynamicColors() {
  return std::nullopt;
}

void AppTheme::setColorMode(ColorMode mode) {
  // Equal values return early, so no rebuild runs and no changed is emitted. setDynamicColors has
  // no such check and always rebuilds.
  if (mode == _mode) return;
  _mode = mode;
  rebuild();
}

bool AppTheme::desktopPrefersDark() {
  // Qt 6.4 has no colour-scheme hint; the platform theme's palette tells a dark desktop apart.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  // A window colour such as #303030 has lightness 48 and counts as dark. Under a non-GUI
  // application the guard returns false.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void AppTheme::setThemeMode(ThemeMode mode) {
  if (mode == _themeMode) return;
  _themeMode = mode;
  rebuild();
}

void AppTheme::setSystemDark(bool dark) {
  if (dark == _systemDark) return;
  _systemDark = dark;
  rebuild();
}

void AppTheme::setDynamicColors(std::optional<DynamicColors> colors) {
  _system = std::move(colors);
  rebuild();
}

QColor AppTheme::fillColor() const {
  // The secondary container, or the secondary colour for a scheme without one.
  const auto container = _scheme.color("secondaryContainer");
  // QHash::value yields an invalid QColor for a role the scheme lacks, which is what the check
  // catches.
  return container.isValid() ? container : _scheme.color("secondary");
}

QColor AppTheme::elevatedButtonForeground() const {
  return dark() ? QColor(Qt::white) : primary();
}

QColor AppTheme::navigationIconColor() const {
  return dark() ? QColor(Qt::white) : onSurfaceVariant();
}

QColor AppTheme::dialogColor() const {
  const auto card = _scheme.color(dark() ? "surfaceContainerHigh" : "surfaceContainerLowest");
  return card.isValid() ? card : surface();
}

QColor AppTheme::scrimColor() const {
  // Always a darkening: a light dim over a dark page washes it out and leaves the card unframed.
  auto scrim = _scheme.color("scrim");
  if (!scrim.isValid()) scrim = QColor(Qt::black);
  scrim.setAlphaF(dark() ? 0.6f : 0.4f);
  return scrim;
}

QColor AppTheme::hintColor() const {
  return onSurfaceVariant();
}

QString AppTheme::pictureColors() const {
  // The roles the drawings use (scripts/draw-help-pictures.py); a colour two of them share in the
  // light scheme could not tell them apart, so only the first is swapped.
  static const char* const roles[] = {"primary",
                                      "onPrimary",
                                      "primaryContainer",
                                      "onPrimaryContainer",
                                      "surfaceContainerLow",
                                      "surfaceContainerHigh",
                                      "onSurface",
                                      "onSurfaceVariant",
                                      "outline",
                                      "outlineVariant"};
  QStringList pairs;
  QSet<QRgb> drawn;
  for (const char* role : roles) {
    const QColor from = _schemes.light.color(QLatin1String(role));
    const QColor to = _scheme.color(QLatin1String(role));
    // A role is skipped when either scheme lacks it, or when its light colour was already paired.
    // Each pair is both colours in upper-case hex without the hash, so 112233 shown as 445566
    // gives 112233445566.
    if (!from.isValid() || !to.isValid() || drawn.contains(from.rgb())) continue;
    drawn.insert(from.rgb());
    pairs.push_back(from.name().mid(1).toUpper() + to.name().mid(1).toUpper());
  }
  return pairs.join('-');
}

void AppTheme::rebuild() {
  // The scheme is replaced first, then the role map is rebuilt from it, and only then is changed
  // emitted, so a QML handler reads both in step.
  _scheme = schemeFor(_mode, _system, _schemes, darkMode());
  _colors = _scheme.toVariantMap();
  emit changed();
}

}  // namespace kestrow
