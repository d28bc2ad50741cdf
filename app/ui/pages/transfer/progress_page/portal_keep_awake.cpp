/*
 * Holds an idle inhibition on the session bus while wanted. enable asks the desktop portal's
 * Inhibit and, if that call fails, the screensaver's Inhibit. The reply's request path or cookie
 * is stored, and release closes or un-inhibits whatever is held. _wanted records the latest
 * request and _pending blocks a second call while one is out, so a disable that arrives before a
 * reply is honoured when the reply lands.
 */
#include "pages/transfer/progress_page/portal_keep_awake.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& portalKeepAwakeLog() {
  return Logger::named("PortalKeepAwake");
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr uint inhibitIdle = 8;  // the portal's flag for "the session must not go idle"

}  // namespace

PortalKeepAwake::PortalKeepAwake(QDBusConnection bus, QObject* parent)
    : QObject(parent), _bus(std::move(bus)) {}

PortalKeepAwake::~PortalKeepAwake() {
  _wanted = false;
  release();
}

void PortalKeepAwake::enable() {
  _wanted = true;
  // Held already, or asked for: a renewal has nothing to do.
  if (_pending || _portalHandle || _screenSaverCookie) return;
  // With no bus connection enable returns quietly with _wanted set; a later call to enable tries
  // again.
  if (!_bus.isConnected()) return;
  auto message = QDBusMessage::createMethodCall(
      portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
  // The empty first argument is the parent window identifier; the options carry the reason.
  message << QString() << inhibitIdle
          << QVariantMap{{QStringLiteral("reason"), QStringLiteral("A file transfer is running")}};
  _pending = true;
  auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(message), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    _pending = false;
    QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
      // A portal error falls back to the screensaver interface, which sets _pending again for its
      // own call.
      inhibitWithScreenSaver();
      return;
    }
    _portalHandle = reply.value().path();
    // disable ran while the call was out: let go of the handle at once.
    if (!_wanted) release();
  });
}

void PortalKeepAwake::inhibitWithScreenSaver() {
  auto message =
      QDBusMessage::createMethodCall(screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                     screenSaverService, QStringLiteral("Inhibit"));
  message << QStringLiteral("Kestrow") << QStringLiteral("A file transfer is running");
  _pending = true;
  auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(message), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    _pending = false;
    QDBusPendingReply<uint> reply = *call;
    // When both calls fail nothing is held and the failure is logged; the next enable starts again
    // from the portal.
    if (reply.isError()) {
      portalKeepAwakeLog().info("The screen may blank during transfers: " +
                                reply.error().message().toStdString());
      return;
    }
    _screenSaverCookie = reply.value();
    if (!_wanted) release();
  });
}

void PortalKeepAwake::disable() {
  _wanted = false;
  release();
}

// Each branch sends its release without waiting for a reply and forgets what it held, so a second
// release sends nothing.
void PortalKeepAwake::release() {
  if (_portalHandle) {
    _bus.asyncCall(QDBusMessage::createMethodCall(portalService, *_portalHandle,
                                                  QStringLiteral("org.freedesktop.portal.Request"),
                                                  QStringLiteral("Close")));
    _portalHandle.reset();
  }
  if (_screenSaverCookie) {
    auto message =
        QDBusMessage::createMethodCall(screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       screenSaverService, QStringLiteral("UnInhibit"));
    message << *_screenSaverCookie;
    _bus.asyncCall(message);
    _screenSaverCookie.reset();
  }
}

}  // namespace kestrow
