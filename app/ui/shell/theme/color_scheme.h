#pragma once

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <filesystem>
#include <stdexcept>

namespace kestrow {

class ColorSchemeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One colour scheme of the material 3 roles ("primary", "onPrimary", "surface", ...). Qt 6.4's
// Material style cannot generate these from a seed, so they are data.
class ColorScheme {
 public:
  // Every role a scheme must define.
  static const QStringList& roles();

  ColorScheme() = default;
  explicit ColorScheme(bool dark) : _dark(dark) {}
  // Throws ColorSchemeError naming the missing or malformed role.
  static ColorScheme fromJson(const QJsonObject& object, bool dark, const QString& origin);

  QColor color(const QString& role) const { return _colors.value(role); }
  void setColor(const QString& role, const QColor& color) { _colors.insert(role, color); }
  bool dark() const { return _dark; }
  QVariantMap toVariantMap() const;

  bool operator==(const ColorScheme& other) const { return _dark == other._dark && _colors == other._colors; }

 private:
  QHash<QString, QColor> _colors;
  bool _dark = false;
};

// The schemes the application ships: the light and dark schemes generated from the seed colour,
// and the light scheme in the Ubuntu desktop style.
struct ThemeSchemes {
  QColor seed;
  ColorScheme light;
  ColorScheme dark;
  ColorScheme yaru;

  // Throws ColorSchemeError.
  static ThemeSchemes load(const std::filesystem::path& file);
  static ThemeSchemes parse(const QByteArray& json, const QString& origin);
  // The schemes built into the program.
  static std::filesystem::path defaultPath();
};

// The system's own colour schemes, when the platform offers them.
struct DynamicColors {
  ColorScheme light;
  ColorScheme dark;
};

}  // namespace kestrow
