#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include "shell/web_view_sandbox.h"

// One application object for every test, offscreen unless the caller chose a platform.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  // As the program does: the web pages' browser engine, prepared for the user the tests run as, and
  // sharing the window's graphics context.
  kestrow::prepareWebViewSandbox(::geteuid());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
