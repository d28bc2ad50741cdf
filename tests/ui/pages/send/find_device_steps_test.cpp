// The help for a device that does not show up, on the send tab and in its dialog, at the window's
// smallest size: each of its lines stands whole and apart from the next, in every language's length
// and direction.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include "bridge/route_table.h"
#include "core/e2e/kestrow_instance.h"
#include "send_tab_window.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"

namespace kestrow {
namespace {

QRectF rectInWindow(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Where a text's lines are drawn: its lines' height, from its top or up from its bottom.
QRectF linesInWindow(QQuickItem* text) {
  const QRectF box = rectInWindow(text);
  const qreal lines = text->property("contentHeight").toReal();
  constexpr int alignBottom = 0x40;  // Text.AlignBottom
  const bool fromBottom = text->property("verticalAlignment").toInt() == alignBottom;
  return {box.left(), fromBottom ? box.bottom() - lines : box.top(), box.width(), lines};
}

// The parts of the help, top to bottom: each draws all of its lines inside the room it is given,
// and ends above the next.
void expectWholeAndApart(QQuickItem* steps, const std::string& where) {
  QRectF above;
  for (const char* name : {"step1", "shareLink", "step2", "step3", "sendWays"}) {
    SCOPED_TRACE(where + " " + name);
    auto* part = testing::findItem(steps, name);
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->isVisible());
    QRectF drawn = rectInWindow(part);
    auto* text = part->property("contentHeight").isValid() ? part : testing::findItem(part, "stepText");
    if (text) {
      const QRectF lines = linesInWindow(text);
      EXPECT_GE(lines.height(), 14) << "no line of text";
      if (text != part) EXPECT_LE(lines.bottom(), drawn.bottom() + 0.5) << "its lines run out of its room";
      drawn = drawn.united(lines);
    }
    if (!above.isNull()) EXPECT_LE(above.bottom(), drawn.top() + 0.5) << "drawn over the part above it";
    above = drawn;
  }
}

TEST(FindDeviceSteps, every_step_shows_whole_and_apart_on_the_empty_send_tab_and_in_the_help_dialog) {
  testing::ensureGuiApplication();
  AppQml& qml = appQml();
  const auto warningsBefore = qml.warnings.size();
  e2e::KestrowInstance sender("Sender", 0);
  QQmlComponent stub(&qml.engine);
  stub.setData(
      "import QtQml\nQtObject { signal paired(); function shareApp() {} "
      "function pushQrCode() {} function pushPasswordCode() {} }",
      QUrl());
  std::unique_ptr<QObject> helpVm(stub.create());
  ASSERT_TRUE(helpVm) << stub.errorString().toStdString();

  for (const AppLocale locale : {AppLocale::en, AppLocale::zhCn, AppLocale::ar, AppLocale::de}) {
    qml.settings.setLocale(locale);
    const std::string language = qml.tr.property("language").toString().toStdString();
    // The tab beside the rail, as the home page places it, mirrored and styled as the root window.
    testing::SendTabWindow shown(sender);
    QQuickWindow& window = shown.window;
    QString error;
    auto frame = testing::themedFrame(qml.engine, window, &error);
    ASSERT_NE(frame, nullptr) << error.toStdString();
    ASSERT_EQ(shown.open(frame.get()), "");
    auto* tab = shown.tab;
    QQuickItem* empty = nullptr;
    ASSERT_TRUE(testing::waitWithEvents([&] {
      empty = testing::findItem(tab, "emptyState");
      return empty && empty->isVisible() && empty->width() > 0;
    }));
    ASSERT_FALSE(testing::stillPicture(window).isNull());
    expectWholeAndApart(empty, language + " send tab");
    shown.view.reset();

    QQmlComponent dialogComponent(&qml.engine, RouteTable::resource("dialogs/send/HelpFindDeviceDialog.qml"));
    std::unique_ptr<QObject> dialog(dialogComponent.createWithInitialProperties(
        {{"vm", QVariant::fromValue(helpVm.get())}, {"parent", QVariant::fromValue(frame.get())}}));
    ASSERT_TRUE(dialog) << dialogComponent.errorString().toStdString();
    QMetaObject::invokeMethod(dialog.get(), "open");
    ASSERT_TRUE(testing::waitWithEvents([&] { return dialog->property("opened").toBool(); }, 5000));
    ASSERT_FALSE(testing::stillPicture(window).isNull());
    auto* content = qvariant_cast<QQuickItem*>(dialog->property("contentItem"));
    ASSERT_NE(content, nullptr);
    expectWholeAndApart(content, language + " dialog");
  }
  qml.settings.setLocale(AppLocale::en);
  EXPECT_EQ(qml.warnings.size(), warningsBefore) << qml.warningText();
}

}  // namespace
}  // namespace kestrow
