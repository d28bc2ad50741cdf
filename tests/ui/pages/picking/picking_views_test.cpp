/*
 * Tests the picking dialogs and pages inside a real window: the message input, file details, the
 * installed-app picker and the image pager. load() creates one QML view at a time, parents it to
 * the window's content item and sizes pages to the window; a new load replaces the previous view.
 * Tests then act by object name: click() sends a real mouse click at an item's centre, type()
 * sends keys, and text() reads a label. The app-picker test also runs a core loop and reads the
 * selection and the closed route on the loop thread.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>

#include "bridge/ui_port_impl.h"
#include "core/features/picking/app_picker.h"
#include "core/features/picking/file_info.h"
#include "core/runtime/core_loop.h"
#include "dialogs/picking/file_info_dialog_view_model.h"
#include "pages/picking/apk_picker/apk_picker_page_view_model.h"
#include "pages/picking/image_preview/image_preview_view_model.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/quick_items.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

// One real view of the app in a window: pages fill it, dialogs open over it.
class PickingViewsTest : public ::testing::Test {
 protected:
  // One GUI application serves the whole suite.
  static void SetUpTestSuite() { testing::ensureGuiOnlyApplication(); }

  void SetUp() override {
    window.resize(1080, 740);
    window.show();
  }

  // View resources live under qrc:/kestrow/. If creation fails, an EXPECT records it and the
  // helper returns null, so the calling test still runs.
  QObject* load(const char* qml, QVariantMap properties) {
    QQmlComponent component(&appQml().engine, QUrl(QStringLiteral("qrc:/kestrow/") + qml));
    properties.insert("parent", QVariant::fromValue<QObject*>(window.contentItem()));
    view.reset(component.createWithInitialProperties(properties));
    EXPECT_NE(view, nullptr) << component.errorString().toStdString();
    if (auto* item = qobject_cast<QQuickItem*>(view.get())) item->setSize(QSizeF(1080, 740));
    QCoreApplication::processEvents();
    return view.get();
  }
  QQuickItem* find(const QString& name) { return testing::findItem(window.contentItem(), name); }
  // The click goes through the window at the item's centre, like a real mouse. An item that is
  // missing or hidden fails here before any click is sent.
  void click(const QString& name) {
    auto* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isVisible()) << name.toStdString();
    const auto at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
  }
  // One key click is sent per character, then pending events are handled.
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
    QCoreApplication::processEvents();
  }
  QString text(const QString& name) {
    auto* item = find(name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }

  QQuickWindow window;
  std::unique_ptr<QObject> view;
};

TEST_F(PickingViewsTest, message_input_answers_the_typed_text_unchanged_or_nothing_on_cancel) {
  struct Case {
    const char* initial;
    const char* typed;
    const char* button;
    // A null answer is what a cancelled dialog sends.
    nlohmann::json answer;  // as the core hears it
  };
  // Spaces must be kept, an untouched initial text is answered as it is, confirming an empty field
  // answers "", and cancel answers null.
  for (const auto& c : {Case{"", " hi there ", "confirmButton", " hi there "},
                        Case{"keep me", "", "confirmButton", "keep me"}, Case{"", "", "confirmButton", ""},
                        Case{"draft", "more", "cancelButton", nullptr}}) {
    auto* dialog = load("dialogs/picking/MessageInputDialog.qml", {{"initialText", c.initial}});
    QSignalSpy answered(dialog, SIGNAL(answered(QVariant)));
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->property("opened").toBool(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return find("messageField")->hasActiveFocus(); }, 3000))
        << "the field takes the keyboard at once";
    // The field is cleared only when there is something to type, so the second case keeps its
    // initial text.
    if (*c.typed) {
      find("messageField")->setProperty("text", QString());
      type(c.typed);
    }
    click(c.button);
    ASSERT_GE(answered.count(), 1) << c.initial;
    // The answer is converted to JSON before comparing.
    EXPECT_EQ(fromVariant(answered.first().first().value<QVariant>()), c.answer)
        << c.initial << " / " << c.button;
    // Closing after the answer must not send a second one.
    QMetaObject::invokeMethod(dialog, "close");
    QCoreApplication::processEvents();
    EXPECT_EQ(answered.count(), 1) << "one answer per dialog";
  }
}

TEST_F(PickingViewsTest, file_information_lists_a_message_entry_and_closes) {
  ReceiveHistoryEntry entry;
  entry.isMessage = true;
  // The markup checks that the message is shown as plain text.
  entry.fileName = "see you at <b>noon</b>";
  entry.fileSize = 21;
  entry.senderAlias = "Calm Fig";
  FileInfoDialogViewModel vm(
      fileInfoView(entry, *appQml().settings.translations(AppLocale::en), "1/2/25 10:30"));
  auto* dialog = load("dialogs/picking/FileInfoDialog.qml", {{"vm", QVariant::fromValue<QObject*>(&vm)}});
  QSignalSpy answered(dialog, SIGNAL(answered(QVariant)));
  QMetaObject::invokeMethod(dialog, "open");
  ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->property("opened").toBool(); }, 3000));

  // Rows are numbered from 0. A message gets size, sender and date rows: 21 bytes reads "21 B".
  EXPECT_EQ(text("fileInfoLabel0"), "Size:");
  EXPECT_EQ(text("fileInfoValue0"), "21 B");
  EXPECT_EQ(text("fileInfoValue1"), "Calm Fig");
  EXPECT_EQ(text("fileInfoValue2"), "1/2/25 10:30");
  EXPECT_EQ(find("fileInfoLabel3"), nullptr) << "no file name or path rows for a message";
  EXPECT_EQ(text("fileInfoMessage"), "see you at <b>noon</b>") << "shown as plain text";
  click("closeButton");
  EXPECT_GE(answered.count(), 1);
}

class ListedApps final : public InstalledAppsProvider {
 public:
  std::vector<InstalledApp> apps;
  boost::asio::awaitable<std::vector<InstalledApp>> list(bool, bool) override { co_return apps; }
};

TEST_F(PickingViewsTest, app_picker_filters_by_the_search_and_a_tap_adds_the_app_and_closes) {
  testing::TempDir dir;
  // 3000 bytes is 3000 / 1024 ≈ 2.93 KB, shown as "2.9 KB"; the one-byte file shows as "1 B".
  // clock.apk is never written.
  testing::writeFile(dir / "maps.apk", std::string(3000, 'm'));
  testing::writeFile(dir / "mail.apk", "x");
  ListedApps apps;
  apps.apps = {{"Maps", "com.maps", "2.1", (dir / "maps.apk").string(), {}},
               {"Mail", "org.mail", std::nullopt, (dir / "mail.apk").string(), {}},
               {"Clock", "net.clock", std::nullopt, (dir / "clock.apk").string(), {}}};
  CoreLoop loop;
  loop.start();
  testing::FakeUiPort ui;
  SelectedSendingFilesNotifier selection{SelectedSendingFilesNotifier::standardHooks([] {})};
  // The picker core runs on the loop's executor and writes to `selection` and `ui` there.
  auto core = std::make_shared<AppPickerVm>(loop.context().get_executor(), apps, selection, ui);
  {
    ApkPickerPageViewModel vm(&loop, core);
    load("pages/picking/apk_picker/ApkPickerPage.qml", {{"vm", QVariant::fromValue<QObject*>(&vm)}});
    ASSERT_TRUE(QTest::qWaitFor([&vm] { return !vm.loading(); }, 3000));
    EXPECT_EQ(text("appCount"), "3 Apps");

    click("searchField");
    // "MA" matches Maps and Mail but not Clock, so two apps remain.
    type("MA");
    ASSERT_TRUE(QTest::qWaitFor([&vm] { return vm.count() == 2; }, 3000)) << vm.count();
    EXPECT_EQ(text("appCount"), "2 Apps");
    // The list is sorted by name, so Mail comes first and "app1" is Maps.
    EXPECT_EQ(vm.apps().at(0).toMap().value("name"), "Mail") << "sorted by name";
    EXPECT_EQ(vm.apps().at(1).toMap().value("details"), "2.9 KB • v2.1");
    // A missing version leaves nothing after the bullet.
    EXPECT_EQ(vm.apps().at(0).toMap().value("details"), "1 B • ");

    ASSERT_TRUE(QTest::qWaitFor([this] { return find("app1") != nullptr; }, 3000));
    // Tapping Maps adds Maps.apk to the selection and closes the picker page through the UI port.
    click("app1");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loop.callSync([&] { return selection.state()->size(); }) == 1; }, 3000));
    EXPECT_EQ(loop.callSync([&] { return selection.state()->front().name; }), "Maps.apk");
    EXPECT_EQ(loop.callSync([&] { return ui.names("close"); }), std::vector<std::string>{"/ApkPickerPage"});
    view.reset();
  }
  // The page view model is gone when its scope ends. The core is then released on the loop thread,
  // before the loop stops.
  loop.callSync([&] { core.reset(); });
  loop.stop();
}

TEST_F(PickingViewsTest, image_pager_shows_buttons_only_where_there_is_somewhere_to_go) {
  ImagePreviewArgs args;
  for (const char* name : {"one.png", "two.png", "three.png"})
    args.images.push_back({.path = std::string("/nowhere/") + name, .name = name});
  ImagePreviewViewModel vm(args);
  load("pages/picking/image_preview/ImagePreview.qml", {{"vm", QVariant::fromValue<QObject*>(&vm)}});

  EXPECT_EQ(text("counter"), "1/3");
  EXPECT_FALSE(find("previousButton")->isVisible());
  click("nextButton");
  EXPECT_EQ(text("counter"), "2/3");
  EXPECT_EQ(vm.title(), "two.png");
  EXPECT_TRUE(find("previousButton")->isVisible());
  click("nextButton");
  EXPECT_EQ(text("counter"), "3/3");
  EXPECT_FALSE(find("nextButton")->isVisible());
  // The pager must reach index 2 before "previous" is clicked.
  ASSERT_TRUE(QTest::qWaitFor([this] { return find("pager")->property("currentIndex").toInt() == 2; }, 3000));
  click("previousButton");
  EXPECT_EQ(vm.currentIndex(), 1);

  // The initial index 5 is past the one image, yet the counter still reads "1/1" and neither way
  // is open.
  ImagePreviewViewModel single(ImagePreviewArgs{.images = {args.images.front()}, .initialIndex = 5});
  EXPECT_EQ(single.counter(), "1/1");
  EXPECT_FALSE(single.hasPrevious() || single.hasNext());
}

}  // namespace
}  // namespace kestrow
