#include <gtest/gtest.h>

#include <QApplication>

// One application object for every test, offscreen unless the caller chose a platform.
//
// The browser engine's sandbox cannot start as root, and CI runs as root: it is turned off here, for
// the tests only. The program itself never turns it off.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // As the program does: the browser engine shares the window's graphics context.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
