#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QQuickItem>
#include <QString>
#include <QTest>

namespace kestrow::testing {

// The application for tests that load QML, made once per process (offscreen unless a platform is set).
inline void ensureGuiApplication() {
  static int argc = 1;
  static char name[] = "kestrow_tests_ui_pages";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: tearing Qt down among other static objects at exit crashes in its clean-up.
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// The first item under `item` (itself included) with this object name, through the visual tree:
// Repeater delegates and popup contents are not QObject children. Null when none, or `item` is null.
inline QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (auto* child : item->childItems()) {
    if (auto* found = findItem(child, name)) return found;
  }
  return nullptr;
}

// Runs Qt's events in steps of `stepMs` until `done()` holds; false when it did not within `ms`.
template <class Done>
bool waitWithEvents(Done done, int ms = 30'000, int stepMs = 10) {
  for (int waited = 0; waited < ms && !done(); waited += stepMs) QTest::qWait(stepMs);
  return done();
}

}  // namespace kestrow::testing
