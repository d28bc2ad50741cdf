/*
 * Asks the desktop portal's settings interface over D-Bus for the accent colour and turns the
 * reply into a QColor. The call is made with ReadOne and, on a portal without it, with Read. The
 * reply is then unwrapped and accepted only as three doubles in 0..1.
 */
#include "shell/theme/desktop_accent.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace kestrow {
namespace {

// The answer is a variant, wrapped once more by the older "Read" method.
QVariant unwrap(QVariant value) {
  // The loop stops after three layers, so a reply nested deeper stays wrapped and colorOf rejects
  // it.
  for (int i = 0; i < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++i) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

std::optional<QColor> colorOf(const QVariant& value) {
  if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
  const auto argument = value.value<QDBusArgument>();
  if (argument.currentSignature() != QLatin1String("(ddd)")) return std::nullopt;
  // Starting at -1 means any channel the extraction fails to fill reads as out of range.
  double red = -1;
  double green = -1;
  double blue = -1;
  argument.beginStructure();
  argument >> red >> green >> blue;
  argument.endStructure();
  // Values outside 0..1 mean that no accent colour is set.
  for (const double channel : {red, green, blue}) {
    // The negated form also rejects NaN. A reply of (0.2, 0.4, 1.0) becomes the colour 51, 102,
    // 255.
    if (!(channel >= 0.0 && channel <= 1.0)) return std::nullopt;
  }
  return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

}  // namespace

std::optional<QColor> readDesktopAccentColor(int timeoutMs) {
  return readDesktopAccentColor(QDBusConnection::sessionBus(), timeoutMs);
}

std::optional<QColor> readDesktopAccentColor(const QDBusConnection& bus, int timeoutMs) {
  if (!bus.isConnected()) return std::nullopt;
  for (const char* method : {"ReadOne", "Read"}) {
    auto call =
        QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                       "org.freedesktop.portal.Settings", QLatin1String(method));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color");
    // Blocks the calling thread for up to timeoutMs per attempt, so up to twice that when ReadOne
    // is unknown.
    const auto reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
      // No such method on an older portal: try the older one. Anything else: no portal.
      if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) continue;
      return std::nullopt;
    }
    if (reply.arguments().isEmpty()) return std::nullopt;
    return colorOf(unwrap(reply.arguments().constFirst()));
  }
  return std::nullopt;
}

}  // namespace kestrow
