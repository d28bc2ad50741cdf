#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QString>
#include <QTest>

#include "support/find_item.h"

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

// The same with a plain GUI application, for the pages that must look as they do without widgets.
inline void ensureGuiOnlyApplication() {
  static int argc = 1;
  static char name[] = "kestrow_tests_ui_pages";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

// Runs Qt's events in steps of `stepMs` until `done()` holds; false when it did not within `ms`.
template <class Done>
bool waitWithEvents(Done done, int ms = 30'000, int stepMs = 10) {
  for (int waited = 0; waited < ms && !done(); waited += stepMs) QTest::qWait(stepMs);
  return done();
}

}  // namespace kestrow::testing
