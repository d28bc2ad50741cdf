// Dialogs by keyboard, as a person moves through them: Tab reaches the buttons and marks the one that
// has the focus, Escape closes the dialogs that may be dismissed and leaves the others open.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "bridge/route_table.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"

namespace kestrow {
namespace {

// The focus mark of the item that has the keyboard's focus, if it has one.
QQuickItem* markOf(QQuickItem* focused) {
  if (!focused) return nullptr;
  for (auto* child : focused->childItems()) {
    if (child->objectName() == "focusMark") return child;
  }
  return nullptr;
}

TEST(DialogKeys, escape_closes_the_dialogs_that_may_be_dismissed_and_tab_marks_the_focused_button) {
  AppQml& qml = appQml();
  QQmlComponent stub(&qml.engine);
  stub.setData(
      "import QtQml\nQtObject { signal paired(); function shareApp() {} "
      "function pushQrCode() {} function pushPasswordCode() {} }",
      QUrl());
  std::unique_ptr<QObject> helpVm(stub.create());
  ASSERT_TRUE(helpVm) << stub.errorString().toStdString();

  struct Case {
    const char* file;
    QVariantMap properties;
    bool escapeCloses;
  };
  const std::vector<Case> cases = {
      // Alert-style: a tap outside does nothing, but the close mark (the back action) closes them.
      {"dialogs/send/HelpFindDeviceDialog.qml", {{"vm", QVariant::fromValue(helpVm.get())}}, true},
      {"dialogs/send/ShareDialog.qml", {}, true},
      // Ordinary dialogs.
      {"dialogs/send/ErrorDialog.qml", {{"errorMessage", "Connection refused"}}, true},
      {"dialogs/send/NoFilesDialog.qml", {}, true},
      // Only their buttons answer: the consent may not be given or refused by Escape.
      {"dialogs/splash/AgreementDialog.qml", {}, false},
      {"dialogs/splash/AgreementEnsureDialog.qml", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QQuickWindow window;
    window.resize(1080, 740);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto properties = c.properties;
    properties.insert("parent", QVariant::fromValue(window.contentItem()));
    QQmlComponent component(&qml.engine, RouteTable::resource(c.file));
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    ASSERT_TRUE(dialog) << component.errorString().toStdString();
    QMetaObject::invokeMethod(dialog.get(), "open");
    ASSERT_TRUE(testing::waitWithEvents([&] { return dialog->property("opened").toBool(); }, 5000));

    // Tab until a button has the focus; it carries the mark, nothing else does.
    QQuickItem* focused = nullptr;
    for (int i = 0; i < 12 && !markOf(focused); ++i) {
      QTest::keyClick(&window, Qt::Key_Tab);
      focused = window.activeFocusItem();
    }
    ASSERT_NE(markOf(focused), nullptr) << "no button took the focus";
    EXPECT_TRUE(markOf(focused)->isVisible());

    QTest::keyClick(&window, Qt::Key_Escape);
    testing::waitWithEvents([&] { return !dialog->property("visible").toBool(); }, 1000);
    EXPECT_EQ(!dialog->property("visible").toBool(), c.escapeCloses);
  }
}

TEST(DialogKeys, tab_reaches_each_document_of_the_first_consent_apart) {
  AppQml& qml = appQml();
  QQuickWindow window;
  window.resize(1080, 740);
  window.show();
  window.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QQmlComponent component(&qml.engine, RouteTable::resource("dialogs/splash/AgreementDialog.qml"));
  std::unique_ptr<QObject> dialog(
      component.createWithInitialProperties({{"parent", QVariant::fromValue(window.contentItem())}}));
  ASSERT_TRUE(dialog) << component.errorString().toStdString();
  QMetaObject::invokeMethod(dialog.get(), "open");
  ASSERT_TRUE(testing::waitWithEvents([&] { return dialog->property("opened").toBool(); }, 5000));

  QStringList reached;
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(&window, Qt::Key_Tab);
    const auto* focused = window.activeFocusItem();
    if (focused && focused->objectName().endsWith("Link") && !reached.contains(focused->objectName())) {
      reached << focused->objectName();
      EXPECT_TRUE(markOf(window.activeFocusItem()) && markOf(window.activeFocusItem())->isVisible());
    }
  }
  EXPECT_EQ(reached.join(", ").toStdString(), "userAgreementLink, privacyPolicyLink");
}

}  // namespace
}  // namespace kestrow
