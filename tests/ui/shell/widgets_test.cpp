/*
 * Tests the shared QML widgets and the WidgetsHelper functions behind them: the width classes, the
 * rotation step, icon lookup, themed help pictures and the building of each component. The Qml
 * fixture registers the shell's types on one engine and exposes FakeNavigator as the context
 * property "navigator". It keeps every object it builds alive until the fixture ends. The tests
 * drive the QML by setting properties and calling invokables or signals through QMetaObject, then
 * read the results back from properties and child items found by objectName.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <memory>

#include "core/model/file_type.h"
#include "core/shell/asset_images.h"
#include "shell/shell_kit.h"
#include "widgets/themed_picture_provider.h"
#include "widgets/widgets_helper.h"

namespace kestrow {
namespace {

// Counts calls to pop; QML that calls navigator.pop() reaches it through the context property set
// in Qml.
class FakeNavigator : public QObject {
  Q_OBJECT
 public:
  int pops = 0;
  Q_INVOKABLE void pop() { ++pops; }
};

// Loads the maker configuration from its default path and points documents and the config home at
// the temporary directory.
ShellKit::Options options() {
  ShellKit::Options o;
  o.maker = MakerConfig::load(MakerConfig::defaultPath());
  o.documentsPath = QDir::tempPath();
  o.executablePath = "/usr/bin/kestrow";
  o.configHome = std::filesystem::temp_directory_path() / "kestrow_ui_test_config";
  return o;
}

// One engine with the shell's types, building QML snippets.
struct Qml {
  // Members are destroyed in reverse order, so the built objects go first, then the engine, and
  // only after that the navigator and shell the engine refers to.
  ShellKit shell{options()};
  FakeNavigator navigator;
  QQmlEngine engine;
  std::vector<std::unique_ptr<QObject>> objects;

  Qml() {
    shell.registerShellTypes(engine);
    engine.rootContext()->setContextProperty("navigator", &navigator);
  }
  // Prepends the three imports to the snippet. When the build fails, a test failure is recorded
  // with the engine's errors and the null result is still stored and returned.
  QObject* create(const QByteArray& body) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Kestrow\n" + body,
                      QUrl("qrc:/test.qml"));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    objects.push_back(std::move(object));
    return objects.back().get();
  }
};

// Below 700 is mobile and 800 and up is desktop; 700 up to 799.5 is neither, so the boundary is
// not rounded.
TEST(Widgets, width_classes_leave_a_gap_between_700_and_800) {
  struct Case {
    double width;
    bool mobile;
    bool desktop;
  };
  for (const auto& c : {Case{699, true, false}, Case{700, false, false}, Case{750, false, false},
                        Case{799.5, false, false}, Case{800, false, true}, Case{1080, false, true}}) {
    EXPECT_EQ(WidgetsHelper::isMobile(c.width), c.mobile) << c.width;
    EXPECT_EQ(WidgetsHelper::isDesktop(c.width), c.desktop) << c.width;
  }
}

// A zero turn duration must give a zero step, not a division by zero.
TEST(Widgets, a_one_second_turn_advances_about_a_fifth_per_tick) {
  EXPECT_NEAR(WidgetsHelper::rotationStep(1000), 0.2, 0.01);
  EXPECT_EQ(WidgetsHelper::rotationStep(0), 0.0);
}

// "nonsense" must still get a picture, so unknown names fall back. The extension match ignores
// case ("Report.PDF" gives the pdf icon). asset rejects a missing file and any path that climbs
// out with "..".
TEST(Widgets, every_file_and_device_type_has_a_picture) {
  for (const char* name : {"image", "video", "pdf", "text", "apk", "document", "xls", "ppt", "word", "zip",
                           "music", "other", "nonsense"}) {
    EXPECT_FALSE(WidgetsHelper::fileTypeIcon(name).isEmpty()) << name;
  }
  EXPECT_EQ(WidgetsHelper::fileIcon("Report.PDF"), QUrl("qrc:/kestrow/img/ic_type_pdf.svg"));
  EXPECT_EQ(WidgetsHelper::deviceTypeIcon("mobile"), QUrl("qrc:/kestrow/img/ic_type_phone_big.svg"));
  EXPECT_EQ(WidgetsHelper::deviceTypeIcon("web"), QUrl("qrc:/kestrow/img/ic_type_pc_big.svg"));
  EXPECT_TRUE(WidgetsHelper::asset("assets/img/missing.png").isEmpty());
  EXPECT_TRUE(WidgetsHelper::asset("assets/img/../../etc/passwd").isEmpty());
}

TEST(Widgets, every_help_picture_is_drawn_for_both_picture_languages_at_the_size_shown) {
  for (const char* language : {"en", "zh"}) {
    for (const char* name : {"help_receive_scan_code_pc", "help_receive_password_code_pc",
                             "help_send_password_code_pc", "help_send_qr_code"}) {
      const QString asset = QString("assets/img/%1/%2.png").arg(language, name);
      SCOPED_TRACE(asset.toStdString());
      const QUrl url = WidgetsHelper::themedPicture(asset, "595992C2C1FF");
      ASSERT_EQ(url.scheme(), "image");
      EXPECT_EQ(url.host(), "themed");
      EXPECT_EQ(url.path(), QString("/595992C2C1FF/img/%1/%2.svg").arg(language, name));
      const QString picture = url.path().section('/', 2);
      // Drawn at the size asked, in its own proportions: sharp, never a small picture scaled up.
      const QImage half = ThemedPictureProvider::draw(picture, {}, QSize(330, 0));
      EXPECT_EQ(half.size(), QSize(330, 141));
      EXPECT_EQ(ThemedPictureProvider::draw(picture, {}, QSize(900, 200)).size(), QSize(468, 200));
      EXPECT_EQ(ThemedPictureProvider::draw(picture, {}, QSize(100000, 100000)).width(),
                ThemedPictureProvider::kMaxSide);
    }
  }
  // Nothing but the program's drawings is drawn.
  for (const char* other :
       {"img/../kestrow/img/home_logo.svg", "i18n/en.json", "img/en/missing.svg", "/etc/passwd", ""})
    EXPECT_TRUE(ThemedPictureProvider::draw(other, {}, {}).isNull()) << other;
  EXPECT_TRUE(WidgetsHelper::themedPicture("assets/img/fr/help_send_qr_code.png", "").isEmpty());
}

// Each snippet must build. Components that take content get a child, and views that lay out get a
// size.
TEST(Widgets, every_shared_component_builds) {
  Qml qml;
  for (const char* type :
       {"NoTooltipAppBar { title: 'T' }", "CustomIconButton {}", "BigButton { label: 'Files' }",
        "DrovikLogo {}", "RotatingWidget { Rectangle { width: 10; height: 10 } }",
        "InitialFadeTransition { Item {} }", "InitialSlideTransition { Item {} }",
        "ResponsiveListView { width: 300; height: 300; Label { text: 'a' } }", "WidgetText { text: 'x' }",
        "InkWell { Item {} }", "AssetImage { asset: 'assets/img/ic_type_pdf.png' }", "ThemedTextField {}",
        "ElevatedButton { text: 'Go' }", "FlatTextButton { text: 'Go' }", "Item { WhiteSnackBar {} }",
        "BackButton {}", "Button { FocusMark {} }",
        "ItemThumbnail { icon: 'qrc:/kestrow/img/ic_type_pic.svg' }",
        "HelpPicture { width: 300; height: 200; asset: 'assets/img/zh/help_send_qr_code.png' }"}) {
    EXPECT_NE(qml.create(type), nullptr) << type;
  }
}

// The markup title only has to build; the check is that WidgetText shows its text as plain text.
TEST(Widgets, peer_text_never_renders_as_markup) {
  Qml qml;
  auto* bar = qml.create("NoTooltipAppBar { title: '<b>x</b>' }");
  auto* text = qml.create("WidgetText { text: '<img src=x>' }");
  ASSERT_TRUE(bar && text);
  EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
}

// The bar's back button is found by objectName, and emitting its clicked signal must call
// navigator.pop exactly once.
TEST(Widgets, the_back_arrow_pops_the_current_route) {
  Qml qml;
  auto* bar = qml.create("NoTooltipAppBar { title: 'Settings' }");
  ASSERT_TRUE(bar);
  auto* back = bar->findChild<QObject*>("backButton");
  ASSERT_TRUE(back);
  QMetaObject::invokeMethod(back, "clicked");
  EXPECT_EQ(qml.navigator.pops, 1);
}

// The width follows the window at once, with no event processing between setWidth and the read:
// 100 at 900, 90 at 750.
TEST(Widgets, big_button_narrows_below_800) {
  Qml qml;
  auto* window = qobject_cast<QQuickWindow*>(
      qml.create("Window { width: 900; height: 300; BigButton { objectName: 'b' } }"));
  ASSERT_TRUE(window);
  auto* button = window->findChild<QQuickItem*>("b");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->width(), 100);
  window->setWidth(750);
  EXPECT_EQ(button->width(), 90);
}

// At 750, which falls in the gap, the list uses narrowInsets rather than desktopInsets. A row
// spans 600 less the left and right insets: 596 at 750 and 582 at 900.
TEST(Widgets, between_700_and_800_the_list_uses_the_narrow_insets) {
  Qml qml;
  auto* window = qobject_cast<QQuickWindow*>(qml.create(
      "Window { width: 750; height: 400; ResponsiveListView { objectName: 'list'; width: 750; height: 400;"
      " narrowInsets: ({left: 1, top: 2, right: 3, bottom: 4}); desktopInsets: ({left: 9, top: 9, right: 9,"
      " bottom: 9}); Rectangle { objectName: 'row'; height: 10 } } }"));
  ASSERT_TRUE(window);
  auto* list = window->findChild<QQuickItem*>("list");
  auto* row = window->findChild<QQuickItem*>("row");
  ASSERT_TRUE(list && row);
  EXPECT_EQ(list->property("insets").toMap().value("left").toInt(), 1);
  EXPECT_EQ(row->width(), 600 - 1 - 3);  // centred, at most 600 wide, children stretched
  window->setWidth(900);
  EXPECT_EQ(list->property("insets").toMap().value("left").toInt(), 9);
  EXPECT_EQ(row->width(), 600 - 9 - 9);
}

// Three ticks give three steps. Turning rotating off must leave the angle unchanged, and after 40
// more ticks it must still be below 6.28.
TEST(Widgets, rotation_keeps_its_angle_while_stopped) {
  Qml qml;
  auto* spinner = qml.create("RotatingWidget { turnDuration: 1000; rotating: true }");
  ASSERT_TRUE(spinner);
  for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(spinner, "tick");
  const double angle = spinner->property("angle").toDouble();
  EXPECT_NEAR(angle, 3 * WidgetsHelper::rotationStep(1000), 1e-9);
  spinner->setProperty("rotating", false);
  EXPECT_EQ(spinner->property("angle").toDouble(), angle);
  for (int i = 0; i < 40; ++i) QMetaObject::invokeMethod(spinner, "tick");
  EXPECT_LT(spinner->property("angle").toDouble(), 6.28);  // wraps around a full turn
}

// With no log file in the test config, revealLogFolder returns false and emits toastRequested
// once, carrying the message text.
TEST(Widgets, double_tapping_the_logo_without_a_log_file_shows_a_toast) {
  Qml qml;
  QSignalSpy toasts(&qml.shell.native(), &NativeHelpers::toastRequested);
  EXPECT_FALSE(qml.shell.native().revealLogFolder());
  ASSERT_EQ(toasts.count(), 1);
  EXPECT_EQ(toasts.at(0).at(0).toString(), QString::fromUtf8("暂无日志"));
}

}  // namespace
}  // namespace kestrow

#include "widgets_test.moc"
