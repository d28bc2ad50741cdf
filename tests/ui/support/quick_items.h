#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <memory>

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

// An item over the whole of `window` that maps the application's theme onto the style as the root
// window does (and mirrors for right-to-left languages): a page put on it looks as in the app. Null,
// with the reason in `error`, when the engine lacks the application's types.
inline std::unique_ptr<QQuickItem> themedFrame(QQmlEngine& engine, QQuickWindow& window, QString* error) {
  QQmlComponent frame(&engine);
  frame.setData(R"(import QtQuick
import QtQuick.Controls.Material
import Kestrow
Item {
    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.onSurface
    LayoutMirroring.enabled: Tr.rightToLeft
    LayoutMirroring.childrenInherit: true
})",
                QUrl("qrc:/kestrow/frame.qml"));
  std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(frame.create()));
  if (!item) {
    if (error) *error = frame.errorString();
    return nullptr;
  }
  item->setParentItem(window.contentItem());
  item->setSize(window.size());
  return item;
}

// The window's picture once it has stopped changing (its animations have ended); null when it still
// changed after `ms`.
inline QImage stillPicture(QQuickWindow& window, int ms = 5000) {
  QImage still;
  const bool settled = waitWithEvents(
      [&] {
        QImage now = window.grabWindow();
        const bool same = now == still;
        still = std::move(now);
        return same;
      },
      ms, 50);
  return settled ? still : QImage();
}

}  // namespace kestrow::testing
