/*
 * Reads the shipped colour schemes from JSON. load opens the file and checks its size, parse
 * checks the document and the seed, and fromJson builds each of the light, dark and yaru schemes
 * from the fixed role list. Every failure goes through fail, which throws ColorSchemeError
 * prefixed with where it came from, so one bad role stops the whole load.
 */
#include "shell/theme/color_scheme.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace kestrow {
namespace {

// Checked before reading, so a file over 256 KiB is refused without being read into memory.
constexpr qint64 kMaxFileBytes = 256 * 1024;

[[noreturn]] void fail(const QString& origin, const QString& what) {
  // The message is the origin, a colon, then the text. parse appends the scheme's name to the
  // origin, so a bad light role names the file followed by "light".
  throw ColorSchemeError((origin + ": " + what).toStdString());
}

}  // namespace

// The 34 roles every parsed scheme must define; keys in the JSON beyond these are ignored.
const QStringList& ColorScheme::roles() {
  static const QStringList list{"primary",
                                "onPrimary",
                                "primaryContainer",
                                "onPrimaryContainer",
                                "secondary",
                                "onSecondary",
                                "secondaryContainer",
                                "onSecondaryContainer",
                                "tertiary",
                                "onTertiary",
                                "tertiaryContainer",
                                "onTertiaryContainer",
                                "error",
                                "onError",
                                "errorContainer",
                                "onErrorContainer",
                                "background",
                                "onBackground",
                                "surface",
                                "onSurface",
                                "surfaceVariant",
                                "onSurfaceVariant",
                                "surfaceContainerLowest",
                                "surfaceContainerLow",
                                "surfaceContainer",
                                "surfaceContainerHigh",
                                "surfaceContainerHighest",
                                "outline",
                                "outlineVariant",
                                "shadow",
                                "scrim",
                                "inverseSurface",
                                "inverseOnSurface",
                                "inversePrimary"};
  return list;
}

ColorScheme ColorScheme::fromJson(const QJsonObject& object, bool dark, const QString& origin) {
  static const QRegularExpression hex("^#[0-9A-Fa-f]{6}$");
  ColorScheme scheme;
  scheme._dark = dark;
  for (const auto& role : roles()) {
    const auto value = object.value(role).toString();
    // A missing role reads as an empty string and fails the same way. Only the six-digit form
    // passes: #ff8800 is accepted, while #f80 and #ff8800aa are refused.
    if (!hex.match(value).hasMatch()) fail(origin, "role \"" + role + "\" must be a colour like #RRGGBB");
    scheme._colors.insert(role, QColor(value));
  }
  return scheme;
}

QVariantMap ColorScheme::toVariantMap() const {
  QVariantMap map;
  // QVariantMap keeps its keys sorted, so the map lists roles by name rather than in the order of
  // roles().
  for (auto it = _colors.cbegin(); it != _colors.cend(); ++it) map.insert(it.key(), it.value());
  return map;
}

ThemeSchemes ThemeSchemes::parse(const QByteArray& json, const QString& origin) {
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) fail(origin, error.errorString());
  if (!document.isObject()) fail(origin, "the file must hold one JSON object");
  const auto root = document.object();
  ThemeSchemes schemes;
  // The seed goes through QColor's own string parsing, which is looser than the role check: a
  // short form such as #f80 is accepted, but a missing key is not.
  schemes.seed = QColor(root.value("seed").toString());
  if (!schemes.seed.isValid()) fail(origin, "\"seed\" must be a colour");
  // The schemes are read in the order light, dark, yaru; only dark is flagged as dark.
  schemes.light = ColorScheme::fromJson(root.value("light").toObject(), false, origin + " light");
  schemes.dark = ColorScheme::fromJson(root.value("dark").toObject(), true, origin + " dark");
  schemes.yaru = ColorScheme::fromJson(root.value("yaru").toObject(), false, origin + " yaru");
  return schemes;
}

ThemeSchemes ThemeSchemes::load(const std::filesystem::path& file) {
  const auto name = QString::fromStdString(file.string());
  QFile in(name);
  if (!in.open(QIODevice::ReadOnly)) fail(name, "cannot be read");
  if (in.size() > kMaxFileBytes) fail(name, "the file is too large");
  return parse(in.readAll(), name);
}

std::filesystem::path ThemeSchemes::defaultPath() {
  // A Qt resource path, which QFile opens from the program's embedded resources.
  return ":/kestrow/theme/color_schemes.json";
}

}  // namespace kestrow
