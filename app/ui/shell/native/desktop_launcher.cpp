/*
 * Implements the desktop launcher on Qt. openUrl passes straight to QDesktopServices. showItems
 * sends an asynchronous ShowItems call on the session bus and reports the outcome through the
 * callback when the reply or the timeout arrives.
 */
#include "shell/native/desktop_launcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// A file manager that hangs must not leave the request open for the bus's 25-second default.
constexpr int kShowItemsTimeoutMs = 3000;

}  // namespace

bool SystemDesktopLauncher::openUrl(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

void SystemDesktopLauncher::showItems(const QStringList& fileUris, std::function<void(bool ok)> done) {
  auto bus = QDBusConnection::sessionBus();
  // Without a session bus the callback runs at once with false, so callers can fall back before
  // any call is sent.
  if (!bus.isConnected()) {
    done(false);
    return;
  }
  auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                             "org.freedesktop.FileManager1", "ShowItems");
  call << fileUris << QString();  // no start-up notification id
  // The watcher's parent is the launcher, and the lambda deletes the watcher after reporting, so
  // each call leaves nothing behind.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs), this);
  connect(
      watcher, &QDBusPendingCallWatcher::finished, this,
      [done = std::move(done)](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<> reply = *w;
        if (reply.isError()) {
          Logger::named("OpenFolder")
              .fine("The file manager did not take the request: " + reply.error().message().toStdString());
        }
        done(!reply.isError());
        w->deleteLater();
      });
}

}  // namespace kestrow
