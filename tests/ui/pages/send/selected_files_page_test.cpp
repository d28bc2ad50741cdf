/*
 * Tests SelectedFilesPage in a window over a real core that has 300 files selected. It scrolls to
 * row 150 and presses that row's delete button, with a yes answer queued for the fake UI port.
 * Then it checks that the core's selection no longer holds that file, the list shrank by one,
 * contentY did not move, and a different item now sits at index 150.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/e2e/kestrow_instance.h"
#include "pages/send/send_tab/send_tab_view_model.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"

namespace kestrow {
namespace {

// Calls the ListView's itemAtIndex; it returns null while the delegate at that index is not
// instantiated.
QQuickItem* rowAt(QQuickItem* list, int index) {
  QQuickItem* row = nullptr;
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
  return row;
}

// A long selection on the real page over a real core: deleting a row in the middle removes that
// item and leaves the list where it was (it used to be rebuilt whole and jump back to the top).
TEST(SelectedFilesPage, deleting_a_row_in_a_long_list_keeps_the_scroll_position) {
  testing::ensureGuiApplication();
  AppQml& qml = appQml();
  // Cleared so the final check sees only warnings raised during this test.
  qml.warnings.clear();  // only this page's
  e2e::KestrowInstance sender("Sender", 0);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 300; ++i) {
    files.push_back(sender.outbox() / ("file-" + std::to_string(1000 + i) + ".txt"));
    std::ofstream(files.back()) << "file " << i;
  }
  // select returns what the core selected; all 300 must be taken.
  ASSERT_EQ(sender.select(files).size(), 300u);

  SendTabViewModel vm({.loop = &sender.loop, .feature = &sender.app->features->send()});
  QQuickWindow window;
  window.resize(1080, 740);
  QQmlComponent component(&qml.engine, QUrl("qrc:/kestrow/pages/send/selected_files/SelectedFilesPage.qml"));
  std::unique_ptr<QObject> view(
      component.createWithInitialProperties({{"vm", QVariant::fromValue(static_cast<QObject*>(&vm))},
                                             {"parent", QVariant::fromValue(window.contentItem())}}));
  ASSERT_TRUE(view) << component.errorString().toStdString();
  qobject_cast<QQuickItem*>(view.get())->setSize(QSizeF(1080, 740));
  window.show();
  QQuickItem* list = testing::findItem(qobject_cast<QQuickItem*>(view.get()), "selectedFiles");
  ASSERT_TRUE(testing::waitWithEvents([&] { return list->property("count").toInt() == 300; }));

  // Scrolls to where row 150 starts if rows are 72 high. The wait below checks that the row is
  // actually created and visible rather than trusting the height.
  list->setProperty("contentY", 150 * 72);
  QQuickItem* row = nullptr;
  ASSERT_TRUE(testing::waitWithEvents([&] {
    QCoreApplication::processEvents();
    row = rowAt(list, 150);
    return row && row->isVisible();
  }));
  // The name is kept so the core's selection and the list can be checked for its absence after the
  // delete.
  const QString name = row->property("item").toMap().value("name").toString();
  const double y = list->property("contentY").toDouble();

  // The yes is queued on the core loop before the click, so the question the delete raises is
  // answered at once.
  sender.loop.callSync([&] { sender.ui.answers.push_back(true); });
  QQuickItem* button = testing::findItem(row, "deleteButton");
  QTest::mouseClick(&window, Qt::LeftButton, {},
                    button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
  ASSERT_TRUE(testing::waitWithEvents([&] { return list->property("count").toInt() == 299; }));

  // The selection state is read on the core loop through callSync.
  const auto left = sender.loop.callSync([&] { return *sender.selection->state(); });
  ASSERT_EQ(left.size(), 299u);
  EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                           [&](const CrossFile& f) { return f.name == name.toStdString(); }))
      << name.toStdString() << " is still selected";
  // Exact equality: deleting must not move the scroll position at all.
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), y);
  // The row below moved up into the deleted one's place.
  EXPECT_TRUE(testing::waitWithEvents(
      [&] {
        // Pending events are processed so the delegate at 150 is rebound before it is read.
        QCoreApplication::processEvents();
        auto* now = rowAt(list, 150);
        return now && now->property("item").toMap().value("name").toString() != name;
      },
      2'000))
      << name.toStdString() << " still shown";
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
  view.reset();
}

}  // namespace
}  // namespace kestrow
