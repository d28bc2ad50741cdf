#pragma once

#include <QColor>
#include <QDBusConnection>
#include <optional>

namespace kestrow {

// The desktop's accent colour as the XDG desktop portal reports it (org.freedesktop.appearance
// "accent-color"), or none: no session bus, no portal, an older portal, or no accent chosen. Waits
// at most `timeoutMs` for the portal.
std::optional<QColor> readDesktopAccentColor(int timeoutMs = 300);
std::optional<QColor> readDesktopAccentColor(const QDBusConnection& bus, int timeoutMs);

}  // namespace kestrow
