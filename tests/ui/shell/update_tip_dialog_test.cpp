// The update notice as the home page raises it: through the app's route, with the arguments the start
// configuration gives, in a real window, driven by keys and clicks.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <utility>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "bridge/variant_json.h"
#include "core/maker/outside_text.h"
#include "core/maker/update_notice.h"
#include "dialogs/update/update_dialogs.h"
#include "shell/app_qml.h"
#include "support/quick_items.h"

namespace kestrow {
namespace {

using testing::findItem;
using testing::waitWithEvents;

// Opens the update dialogs the way the app's root view does. `registerUpdateDialogs` puts them on
// a fresh route table with a callback that records each URL in `opened`. The navigator's
// `dialogRequested` is answered by building the dialog, adopting it as the view model, spying on
// `answered` and opening it. The window is shown and active so that keys and clicks reach the
// dialog.
class UpdateTipDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback stands in for the browser: one entry per page that would open, so the tests can
    // count the openings.
    registerUpdateDialogs(routes, [this](const QString& url) { opened << url; });
    QObject::connect(&navigator, &Navigator::dialogRequested,
                     [this](int id, const QUrl& url, const QVariantMap& properties) {
                       dialogId = id;
                       auto withParent = properties;
                       // The dialog opens on `dialogParent` if a test set one, and otherwise on
                       // the window's content.
                       withParent.insert(
                           "parent", QVariant::fromValue(dialogParent ? dialogParent : window.contentItem()));
                       QQmlComponent component(&qml.engine, url);
                       dialog.reset(component.createWithInitialProperties(withParent));
                       ASSERT_TRUE(dialog) << component.errorString().toStdString();
                       navigator.adoptViewModel(dialog.get());
                       // A new spy for each dialog counts its `answered(QVariant)` emissions.
                       answers = std::make_unique<QSignalSpy>(dialog.get(), SIGNAL(answered(QVariant)));
                       QMetaObject::invokeMethod(dialog.get(), "open");
                     });
    window.resize(1080, 740);
    window.show();
    window.requestActivate();
    // Key clicks go to the active window, so Escape can only be tested once the window has focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    qml.warnings.clear();
  }

  // Raises the dialog as the start configuration's notice does, and waits until it is up.
  void raise(const UpdateNotice& notice) {
    // The test expects the handler above to have built `dialog` by the time `showDialog` returns.
    navigator.showDialog(QString::fromUtf8(UpdateNotice::dialog), toVariantMap(notice.dialogArgs()), {});
    ASSERT_TRUE(dialog);
    // `opened` becomes true only once the dialog has finished opening, not as soon as `open` is
    // called.
    ASSERT_TRUE(waitWithEvents([&] { return dialog->property("opened").toBool(); }, 5000));
  }

  QQuickItem* content() const { return qvariant_cast<QQuickItem*>(dialog->property("contentItem")); }
  QQuickItem* item(const char* name) const { return findItem(content(), name); }
  bool isOpen() const { return dialog->property("visible").toBool(); }

  void click(QQuickItem* button) {
    ASSERT_TRUE(button && button->isVisible());
    // The button's centre in scene coordinates, which are the window's coordinates for its
    // content.
    const auto centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
    // Runs the handlers of the click before the test's checks.
    QCoreApplication::processEvents();
  }

  AppQml& qml = appQml();
  RouteTable routes;
  Navigator navigator{routes};
  QQuickWindow window;
  std::unique_ptr<QObject> dialog;
  // Where the dialog opens; the window's content when none.
  QQuickItem* dialogParent = nullptr;
  int dialogId = -1;
  QStringList opened;
  std::unique_ptr<QSignalSpy> answers;
};

TEST_F(UpdateTipDialogTest, forced_notice_has_one_button_ignores_escape_and_stays_open_on_update) {
  raise({.message = "Version 2.0", .downloadUrl = "https://example.org/kestrow", .forced = true});
  EXPECT_EQ(item("dialogTitle")->property("text").toString(), "Update Tip");
  ASSERT_NE(item("updateButton"), nullptr);
  EXPECT_EQ(item("updateButton")->property("text").toString(), "Update Now");
  EXPECT_FALSE(item("cancelButton")->isVisible());

  // Given the time a closing dialog needs to go, it is still fully open.
  QTest::keyClick(&window, Qt::Key_Escape);
  // The result is ignored: this only gives a closing dialog up to a second to go before the checks
  // below.
  waitWithEvents([&] { return !isOpen(); }, 1000);
  EXPECT_TRUE(isOpen());
  EXPECT_TRUE(dialog->property("opened").toBool());

  // Each press opens the page once more; the dialog stays.
  click(item("updateButton"));
  click(item("updateButton"));
  EXPECT_EQ(opened, QStringList({"https://example.org/kestrow", "https://example.org/kestrow"}));
  EXPECT_TRUE(isOpen());
  // Pressing update on a forced notice never answers the dialog.
  EXPECT_EQ(answers->count(), 0);
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

TEST_F(UpdateTipDialogTest, unforced_notice_offers_cancel_before_update_and_escape_closes_it) {
  raise({.message = "Version 2.0", .downloadUrl = "https://example.org/kestrow", .forced = false});
  auto* cancel = item("cancelButton");
  auto* update = item("updateButton");
  ASSERT_TRUE(cancel && update);
  EXPECT_TRUE(cancel->isVisible());
  EXPECT_EQ(cancel->property("text").toString(), "Cancel");
  // Cancel's left edge lies to the left of update's in the scene, so it comes first in a
  // left-to-right window.
  EXPECT_LT(cancel->mapToScene({}).x(), update->mapToScene({}).x());

  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(waitWithEvents([&] { return !isOpen(); }, 2000));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateTipDialogTest, cancel_answers_without_opening_the_page) {
  raise({.message = "Version 2.0", .downloadUrl = "https://example.org/kestrow", .forced = false});
  click(item("cancelButton"));
  EXPECT_EQ(answers->count(), 1);
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateTipDialogTest, backslash_bar_breaks_the_line_and_a_bar_alone_stays) {
  struct Case {
    const char* message;
    const char* shown;
    int lines;
  };
  // Raw strings keep the backslash, so only the two-character `\|` breaks a line and a bare `|`
  // stays as text.
  const Case cases[] = {
      {R"(Faster transfers\|New look)", "Faster transfers\nNew look", 2},
      {"Faster transfers|New look", "Faster transfers|New look", 1},
      {R"(One\|Two\|Three)", "One\nTwo\nThree", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    raise({.message = c.message, .downloadUrl = "https://example.org/kestrow", .forced = true});
    auto* text = item("noticeText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.shown));
    EXPECT_EQ(text->property("lineCount").toInt(), c.lines);
    // Destroys each dialog before the next case raises a new one.
    dialog.reset();
  }
}

TEST_F(UpdateTipDialogTest, the_longest_notice_scrolls_inside_the_window_with_its_buttons_in_reach) {
  // As long as the reader lets a notice be: every line full, as many lines as it keeps.
  std::string message;
  for (std::size_t line = 0; line < OutsideTextLimits::noticeLines; ++line) {
    if (line) message += "\\|";
    // Each line is three characters shorter than an even share of `noticeChars`, so even with the
    // two-character separators the whole message stays under the limit.
    message += std::string(OutsideTextLimits::noticeChars / OutsideTextLimits::noticeLines - 3, 'w');
  }
  raise({.message = message, .downloadUrl = "https://example.org/kestrow", .forced = false});
  auto* text = item("noticeText");
  auto* update = item("updateButton");
  ASSERT_TRUE(text && update);
  // At least that many lines, since a full line may also wrap.
  EXPECT_GE(text->property("lineCount").toInt(), static_cast<int>(OutsideTextLimits::noticeLines));
  const auto frame = qvariant_cast<QQuickItem*>(dialog->property("background"));
  ASSERT_NE(frame, nullptr);
  // The dialog's frame must start inside the window and end inside it.
  const auto top = frame->mapToScene({}).y();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + frame->height(), window.height());
  const auto button = update->mapToScene({}).y();
  EXPECT_LE(button + update->height(), window.height());
  // The text is taller than its view: it scrolls.
  auto* scroll = item("noticeScroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(text->height(), scroll->height());
  click(update);
  EXPECT_EQ(opened, QStringList({"https://example.org/kestrow"}));
}

// The bar stands over the edge of the notice's view, on the left of a mirrored window: it covered the
// ends of the text's lines, and in Arabic their first letters.
TEST_F(UpdateTipDialogTest, the_scroll_bar_of_a_long_notice_never_covers_its_text) {
  // A window that mirrors as the app's root window does: its dialogs, on its overlay, with it.
  QQmlComponent rootView(&qml.engine);
  rootView.setData(
      "import QtQuick\nimport QtQuick.Controls\nimport Kestrow\nApplicationWindow {\n"
      "  width: 1080; height: 740; visible: true\n"
      "  LayoutMirroring.enabled: Tr.rightToLeft; LayoutMirroring.childrenInherit: true\n}",
      QUrl("qrc:/kestrow/mirroring_window.qml"));
  std::unique_ptr<QQuickWindow> mirroring(qobject_cast<QQuickWindow*>(rootView.create()));
  ASSERT_NE(mirroring, nullptr) << rootView.errorString().toStdString();
  // The fixture's handler now opens the dialogs inside the mirroring window.
  dialogParent = mirroring->contentItem();
  std::string message;
  // Sixty long lines make the notice tall enough to need a scroll bar.
  for (int line = 0; line < 60; ++line)
    message +=
        (line ? "\\|" : "") + std::string("Faster transfers and a clearer history for every device here");
  for (const auto& [locale, barOnTheLeft] :
       {std::pair{AppLocale::en, false}, std::pair{AppLocale::ar, true}}) {
    SCOPED_TRACE(std::string(languageTag(locale)));
    qml.settings.setLocale(locale);
    raise({.message = message, .downloadUrl = "https://example.org/kestrow", .forced = false});
    auto* bar = item("noticeScrollBar");
    auto* text = item("noticeText");
    ASSERT_TRUE(bar && text);
    // The bar may appear only after layout, so the wait lasts until it is visible and has a width.
    ASSERT_TRUE(waitWithEvents([&] { return bar->isVisible() && bar->width() > 0; }));
    const auto barArea = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    const auto textArea = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    // In a right-to-left locale the bar must end before the text begins; otherwise it must begin
    // after the text ends.
    if (barOnTheLeft)
      EXPECT_LE(barArea.right(), textArea.left());
    else
      EXPECT_GE(barArea.left(), textArea.right());
    dialog.reset();
  }
  // The app's QML state is shared across tests, so English is restored for those that follow.
  qml.settings.setLocale(AppLocale::en);
}

TEST_F(UpdateTipDialogTest, only_web_addresses_reach_the_browser) {
  // Addresses with other schemes: clicking update neither records a URL nor closes the forced
  // notice.
  for (const char* url : {"file:///etc/passwd", "itms-apps://apps.example/app/id1", "javascript:alert(1)"}) {
    SCOPED_TRACE(url);
    raise({.message = "Version 2.0", .downloadUrl = url, .forced = true});
    click(item("updateButton"));
    EXPECT_TRUE(isOpen());
    dialog.reset();
  }
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
}  // namespace kestrow
