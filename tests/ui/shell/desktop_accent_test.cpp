/*
 * Runs a private dbus-daemon for each test, exports a fake settings portal on it from a worker
 * thread, and checks what readDesktopAccentColor makes of the portal's reply over a second,
 * separate connection. The fake answers only the appearance namespace's accent-color key with a
 * structure of three doubles; any other key gets a plain integer zero. The tests cover a colour
 * that is set, the all-negative triple, and a bus where nothing owns the portal's name.
 */
#include "shell/theme/desktop_accent.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace kestrow {
namespace {

// A desktop portal that answers the accent colour it was given.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  // The components the fake replies with; the first test compares against these defaults, as
  // fractions of full intensity.
  double red = 0.2, green = 0.4, blue = 0.6;

 public slots:
  QDBusVariant ReadOne(const QString& space, const QString& key) {
    if (space != "org.freedesktop.appearance" || key != "accent-color") return QDBusVariant(QVariant(0));
    QDBusArgument color;
    color.beginStructure();
    // The reader sees the components in this order, red then green then blue, as one structure.
    color << red << green << blue;
    color.endStructure();
    return QDBusVariant(QVariant::fromValue(color));
  }
};

// A private session bus for the test, with the portal answering on its own thread.
class PortalBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    // --print-address=1 makes the daemon write its bus address to standard output, which the next
    // lines read; the socket sits in the temporary directory, so each test gets its own bus.
    _daemon.start(daemon, {"--session", "--nofork", "--print-address=1",
                           "--address=unix:path=" + _dir.filePath("bus")});
    ASSERT_TRUE(_daemon.waitForReadyRead(5000));
    _address = QString::fromUtf8(_daemon.readLine()).trimmed();
    _thread.start();
    // The portal's slots run on _thread's event loop, so the blocking call made from the test
    // thread can be answered while that thread waits.
    _portal.moveToThread(&_thread);
  }
  void TearDown() override {
    // The named connections are dropped before the thread stops and the daemon is killed.
    QDBusConnection::disconnectFromBus("portal");
    QDBusConnection::disconnectFromBus("client");
    _thread.quit();
    _thread.wait();
    _daemon.kill();
    _daemon.waitForFinished();
  }
  void publishPortal() {
    // The portal gets a connection of its own, named apart from "client", so the reader's call
    // really travels over the bus.
    auto bus = QDBusConnection::connectToBus(_address, "portal");
    ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/portal/desktop", &_portal, QDBusConnection::ExportAllSlots));
  }
  QDBusConnection client() { return QDBusConnection::connectToBus(_address, "client"); }

  QTemporaryDir _dir;
  QProcess _daemon;
  QString _address;
  QThread _thread;
  FakePortal _portal;
};

TEST_F(PortalBus, the_desktops_accent_colour_is_read_from_the_portal) {
  publishPortal();
  const auto accent = readDesktopAccentColor(client(), 5000);
  ASSERT_TRUE(accent);
  EXPECT_EQ(accent->name(), QColor::fromRgbF(0.2f, 0.4f, 0.6f).name());
}

TEST_F(PortalBus, no_accent_chosen_means_no_system_colours) {
  _portal.red = _portal.green = _portal.blue = -1;  // the portal's "not set"
  publishPortal();
  EXPECT_FALSE(readDesktopAccentColor(client(), 5000));
}

TEST_F(PortalBus, a_bus_without_a_portal_means_no_system_colours) {
  // publishPortal is never called, so nothing owns the portal's service name and the read comes
  // back empty within the timeout.
  EXPECT_FALSE(readDesktopAccentColor(client(), 5000));
}

}  // namespace
}  // namespace kestrow

#include "desktop_accent_test.moc"
