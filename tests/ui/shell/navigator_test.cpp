/*
 * Puts the app's real Main.qml root view on screen with its own Navigator over test-only routes,
 * and checks how long view models live and what a person sees when dialogs and pages overlap.
 * NavigatorViewModelTest writes small QML pages and dialogs into a temporary directory and
 * registers them with factories that record each view model made, named after its route, and the
 * arguments it came from. Because made holds QPointers, a deleted view model reads as null.
 * OverDialogTest adds coloured and click-counting pages, a card dialog, a dialog over the whole
 * window, and a page with popups of its own, then judges stacking by grabbed pixels and mouse
 * clicks. TearDown fails any test that left a QML warning.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "shell/app_qml.h"
#include "support/find_item.h"

namespace kestrow {
namespace {

// The app's real root view with its own navigator, over the test's routes.
struct Root {
  Navigator navigator;
  QObject watchers;
  QQmlContext context;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* stack = nullptr;

  // The context is a child of the engine's root context; navigator and watchers are set on it
  // before Main.qml is created in it, so the root view can find them by those names.
  explicit Root(const RouteTable& routes) : navigator(routes), context(appQml().engine.rootContext()) {
    context.setContextProperty("navigator", &navigator);
    context.setContextProperty("watchers", &watchers);
    QQmlComponent component(&appQml().engine, QUrl("qrc:/kestrow/shell/Main.qml"));
    window.reset(qobject_cast<QQuickWindow*>(component.create(&context)));
    // A root view that fails to load is reported as a failure and leaves window and stack null,
    // and SetUp then stops at its check on stack.
    if (!window) ADD_FAILURE() << component.errorString().toStdString();
    if (!window) return;
    window->show();
    stack = findItem(window->contentItem(), "pageStack");
  }

  // Depth-first search that checks the item itself before its children and returns the first item
  // whose objectName matches.
  static QQuickItem* findItem(QQuickItem* item, const char* name) {
    if (item->objectName() == QLatin1String(name)) return item;
    for (auto* child : item->childItems()) {
      if (auto* found = findItem(child, name)) return found;
    }
    return nullptr;
  }

  QQuickItem* currentPage() const { return stack->property("currentItem").value<QQuickItem*>(); }

  // Transitions done and their pages deleted.
  void settle() {
    // busy turns false once the StackView's transitions end; the deferred deletes that follow make
    // sure popped pages and their view models are really gone before the next check.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !stack->property("busy").toBool(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

// Pages and a dialog that only hold their view model; every view model made is named after its route
// and watched.
class NavigatorViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // vm is declared required, so each probe page can only be created with its view model handed
    // in.
    const auto page = write("Probe.qml", "import QtQuick\nItem { required property QtObject vm }\n");
    const auto dialog = write("ProbeDialog.qml",
                              "import QtQuick\nimport QtQuick.Controls\n"
                              "Dialog { signal answered(var answer); required property QtObject vm }\n");
    // The four routes share one page file, but each has its own factory, so every view model
    // carries its route's id.
    for (const char* id : {"/A", "/B", "/C", "/D"}) routes.addPage(id, page, factory(id));
    // Missing.qml is never written, so this route's page fails to load.
    routes.addPage("/Missing", QUrl::fromLocalFile(dir.filePath("Missing.qml")), factory("/Missing"));
    routes.addDialog("ProbeDialog", dialog, factory("ProbeDialog"));
    // Warnings are cleared before the root view is built, so TearDown judges only what happens
    // from here on.
    qml.warnings.clear();
    root = std::make_unique<Root>(routes);
    ASSERT_NE(root->stack, nullptr);
  }

  void TearDown() override {
    root.reset();
    // Deferred deletes run after the root goes, so warnings raised while deleting count before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
    qml.warnings.clear();
  }

  QUrl write(const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return QUrl::fromLocalFile(file.fileName());
  }

  RouteTable::ViewModelFactory factory(const QString& id) {
    // id is captured by value; argsOf keeps only the latest arguments for each id, while made
    // keeps every view model in the order made.
    return [this, id](const QVariantMap& args) {
      argsOf[id] = args;
      auto vm = std::make_unique<QObject>();
      vm->setObjectName(id);
      made.emplace_back(vm.get());
      return vm;
    };
  }

  // The first view model with this id that is still alive; once its owner deletes it, nullptr
  // comes back.
  QObject* viewModelOf(const QString& id) const {
    for (const auto& vm : made) {
      if (vm && vm->objectName() == id) return vm;
    }
    return nullptr;
  }

  AppQml& qml = appQml();
  QTemporaryDir dir;
  RouteTable routes;
  std::vector<QPointer<QObject>> made;
  std::map<QString, QVariantMap> argsOf;  // what each route's view model was made from
  std::unique_ptr<Root> root;
};

TEST_F(NavigatorViewModelTest, each_opened_page_gets_its_own_view_model) {
  root->navigator.push("/A");
  root->navigator.push("/B");
  // Two pushes of /B make two distinct view models, so made holds three.
  root->navigator.push("/B");
  root->settle();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NE(made[1], made[2]);
  EXPECT_EQ(root->currentPage()->property("vm").value<QObject*>(), made[2]);
  EXPECT_EQ(made[2]->parent(), root->currentPage()) << "the page owns its view model";
}

TEST_F(NavigatorViewModelTest, a_page_that_leaves_takes_its_view_model_along_and_the_others_stay) {
  struct Case {
    const char* how;
    std::function<void(Navigator&)> leave;
    QStringList gone;
    QStringList kept;
    QString top;
  };
  // Each case gives a way of leaving, the view models that must be deleted, those that must stay,
  // and the route left on top.
  const Case cases[] = {
      {"pop", [](Navigator& n) { n.pop(); }, {"/C"}, {"/A", "/B"}, "/B"},
      {"replace", [](Navigator& n) { n.replace("/D"); }, {"/C"}, {"/A", "/B", "/D"}, "/D"},
      {"popUntil", [](Navigator& n) { n.popUntil("/A"); }, {"/B", "/C"}, {"/A"}, "/A"},
      {"closePage", [](Navigator& n) { n.closePage("/B"); }, {"/B"}, {"/A", "/C"}, "/C"},
      {"closePageOf below",
       [this](Navigator& n) { n.closePageOf(viewModelOf("/B")); },
       {"/B"},
       {"/A", "/C"},
       "/C"},
      {"closePageOf on top",
       [this](Navigator& n) { n.closePageOf(viewModelOf("/C")); },
       {"/C"},
       {"/A", "/B"},
       "/B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case starts from a fresh root view over A, B, C, and made is cleared so viewModelOf
    // sees only this case's view models.
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    made.clear();
    root = std::make_unique<Root>(routes);
    auto& navigator = root->navigator;
    for (const char* id : {"/A", "/B", "/C"}) navigator.push(id);
    root->settle();
    std::vector<QPointer<QObject>> gone;
    // The QPointers are taken before leaving, so the deletion itself can be watched.
    for (const auto& id : c.gone) gone.emplace_back(viewModelOf(id));

    c.leave(navigator);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(gone.begin(), gone.end(), [](const auto& vm) { return vm.isNull(); }); },
        5000));
    root->settle();
    for (const auto& id : c.kept) EXPECT_NE(viewModelOf(id), nullptr) << id.toStdString();
    EXPECT_EQ(navigator.topRouteName(), c.top);
    ASSERT_NE(root->currentPage(), nullptr);
    EXPECT_EQ(root->currentPage()->property("vm").value<QObject*>(), viewModelOf(c.top));
    // The QML stack's depth must agree with the navigator's own count after every kind of leaving.
    EXPECT_EQ(root->stack->property("depth").toInt(), navigator.depth());
  }
}

TEST_F(NavigatorViewModelTest, an_answered_dialog_takes_its_view_model_along) {
  QVariant answer;
  root->navigator.showDialog("ProbeDialog", {}, [&](const QVariant& a) { answer = a; });
  ASSERT_EQ(made.size(), 1u);
  QPointer<QObject> vm = made[0];
  // The dialog is found as the view model's parent, which is how the dialog owns it.
  auto* dialog = vm->parent();
  ASSERT_NE(dialog, nullptr) << "the dialog owns its view model";
  EXPECT_EQ(dialog->property("vm").value<QObject*>(), vm.data());

  // Emits answered the way the dialog's QML would, which hands true to the callback given to
  // showDialog.
  QMetaObject::invokeMethod(dialog, "answered", Q_ARG(QVariant, QVariant(true)));
  EXPECT_EQ(answer, QVariant(true));
  EXPECT_TRUE(QTest::qWaitFor([&] { return vm.isNull(); }, 5000));
}

// The in-app web page was handed its title and address beside its view model, which it has no
// property for: every opening logged a warning. The arguments go to what reads them.
TEST_F(NavigatorViewModelTest, arguments_reach_the_view_model_or_the_view_and_no_view_gets_one_it_lacks) {
  // No factory is given, so /Help gets no view model and its page declares only title.
  routes.addPage("/Help", write("Help.qml", "import QtQuick\nItem { property string title }\n"));
  const QVariantMap page{{"title", "Help"}, {"url", "https://example.org/help"}};
  // A history entry: one of its fields is named as no QML property can be.
  const QVariantMap entry{{"id", "entry-1"}, {"fileName", "a.txt"}};
  root->navigator.push("/A", page);
  root->navigator.push("/Help", {{"title", "Help"}});
  root->settle();
  root->navigator.showDialog("ProbeDialog", entry, {});
  EXPECT_EQ(argsOf["/A"], page);
  EXPECT_EQ(argsOf["ProbeDialog"], entry);
  // The title argument reaches the view because no view model takes the arguments for this route.
  EXPECT_EQ(root->currentPage()->property("title").toString(), "Help") << "a page without a view model";
  EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warningText();
}

TEST_F(NavigatorViewModelTest, a_page_that_failed_to_load_does_not_keep_its_view_model) {
  root->navigator.push("/A");
  root->navigator.push("/Missing");
  root->settle();
  QPointer<QObject> vm = viewModelOf("/Missing");
  ASSERT_NE(vm, nullptr);
  // The failed page never took its view model, so it has no parent.
  EXPECT_EQ(vm->parent(), nullptr);
  root->navigator.pop();
  // Checked right after pop without waiting, so the view model is deleted at once.
  EXPECT_TRUE(vm.isNull());
  qml.warnings.clear();  // the missing file's own
}

// The root view with a dialog open over a page, as a person meets it: what is drawn over what, and
// where a click lands.
class OverDialogTest : public NavigatorViewModelTest {
 protected:
  void SetUp() override {
    NavigatorViewModelTest::SetUp();
    routes.addPage(
        "/Red",
        write("Red.qml", "import QtQuick\nRectangle { required property QtObject vm; color: \"red\" }\n"),
        factory("/Red"));
    // A page that counts the clicks it gets, through a pointer handler and through a mouse area.
    routes.addPage("/Taps",
                   write("Taps.qml",
                         "import QtQuick\nItem { required property QtObject vm; property int taps: 0\n"
                         "  TapHandler { onTapped: parent.taps++ }\n"
                         "  MouseArea { anchors.fill: parent; onClicked: parent.taps++ } }\n"),
                   factory("/Taps"));
    // A centred 600x400 card, whose pixel at the window's centre is compared later.
    routes.addDialog("Card",
                     write("Card.qml",
                           "import QtQuick\nimport QtQuick.Controls\nimport Kestrow\n"
                           "AppDialog { signal answered(var answer); required property QtObject vm\n"
                           "  anchors.centerIn: parent; width: 600; height: 400 }\n"),
                     factory("Card"));
    // The app's own deletion dialog, registered without a factory.
    routes.addDialog("DelOneRecordDialog", RouteTable::resource("dialogs/history/DelOneRecordDialog.qml"));
    // A dialog over the whole window, as an offer is.
    routes.addDialog(
        "Cover",
        write("Cover.qml",
              "import QtQuick\nimport QtQuick.Controls\n"
              "Dialog { signal answered(var answer); required property QtObject vm\n"
              "  parent: Overlay.overlay; x: 0; y: 0; width: parent.width; height: parent.height }\n"),
        factory("Cover"));
    // A page with popups of its own, not opened through the navigator: a dialog (a QR code's) and a
    // menu.
    routes.addPage("/Own",
                   write("Own.qml",
                         "import QtQuick\nimport QtQuick.Controls\nimport Kestrow\n"
                         "Item { required property QtObject vm\n"
                         "  property alias dialog: own; property alias menu: menu\n"
                         "  AppDialog { id: own; anchors.centerIn: parent; width: 300; height: 200 }\n"
                         "  AppMenu { id: menu; title: \"More\"; MenuItem { text: \"One\" } } }\n"),
                   factory("/Own"));
  }

  // Every item of the window, the popups' layer included.
  QQuickItem* anywhere(const char* name) const {
    // Climbs to the topmost ancestor, because popups are drawn in a layer outside contentItem.
    auto* top = root->window->contentItem();
    while (top->parentItem()) top = top->parentItem();
    return testing::findItem(top, name);
  }

  // The dialog the root view made for the request, once it has opened.
  QObject* openDialog(const char* name) {
    // Only popups that declare answered(QVariant) count, so a page's own popups are never taken
    // for the requested dialog.
    const auto dialogs = [&] {
      QList<QObject*> out;
      for (auto* child : root->window->findChildren<QObject*>())
        if (child->inherits("QQuickPopup") && child->metaObject()->indexOfSignal("answered(QVariant)") >= 0)
          out.push_back(child);
      return out;
    };
    const auto before = dialogs();
    root->navigator.showDialog(name, {}, [](const QVariant&) {});
    QObject* dialog = nullptr;
    // The requested dialog is the one that was not there before; were several new, the last one
    // would win.
    for (auto* made : dialogs())
      if (!before.contains(made)) dialog = made;
    EXPECT_NE(dialog, nullptr) << name;
    if (dialog) EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    return dialog;
  }

  // Grabs the whole rendered window on each call and reads the colour at one scene point.
  QColor pixelAt(QPointF scenePoint) { return root->window->grabWindow().pixelColor(scenePoint.toPoint()); }

  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF centre(item->width() / 2, item->height() / 2);
    // Clicks at the item's centre mapped into window coordinates.
    QTest::mouseClick(root->window.get(), Qt::LeftButton, {}, item->mapToScene(centre).toPoint());
  }
};

TEST_F(OverDialogTest, a_toast_raised_while_a_dialog_is_open_is_drawn_over_the_dialog) {
  openDialog("Card");
  root->navigator.toast("Please select the reporting behavior!");
  auto* text = anywhere("toastText");
  ASSERT_NE(text, nullptr);
  // Waits until the toast is visible and its box has faded fully in, so the pixel read is the
  // toast's own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return text->isVisible() && text->parentItem()->opacity() == 1; }, 5000));
  auto* box = text->parentItem();
  // Inside the toast's dark box, beside its text, where the dialog's white card lies below.
  const QColor seen = pixelAt(box->mapToScene(QPointF(4, box->height() / 2)));
  // Lightness under 80 shows the dark box; the white card below it would read far lighter.
  EXPECT_LT(seen.lightness(), 80) << seen.name().toStdString();
}

TEST_F(OverDialogTest, in_a_mirrored_window_a_toast_without_right_to_left_letters_reads_left_to_right) {
  const QString english = "The other device refused the pairing.";
  const QString arabic = QString::fromUtf8("رفض الجهاز الآخر الاقتران.");
  const struct {
    AppLocale locale;
    QString raised;
    QString shown;
  } cases[] = {
      {AppLocale::en, english, english},
      {AppLocale::ar, english, QString::fromUtf8("\u200F\u2066") + english + QString::fromUtf8("\u2069")},
      {AppLocale::ar, arabic, arabic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raised.toStdString());
    // processEvents lets the new locale reach the bindings before the toast is raised.
    appQml().settings.setLocale(c.locale);
    QCoreApplication::processEvents();
    root->navigator.toast(c.raised);
    QQuickItem* text = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          text = anywhere("toastText");
          return text && text->property("text").toString() == c.shown;
        },
        2000))
        << (text ? text->property("text").toString().toStdString() : "no toast");
  }
  // The locale goes back to English before the test ends.
  appQml().settings.setLocale(AppLocale::en);
  QCoreApplication::processEvents();
}

TEST_F(OverDialogTest, a_page_opened_from_a_dialog_stands_over_it_and_the_dialog_is_there_again_after_it) {
  root->navigator.push("/A");
  root->settle();
  QObject* dialog = openDialog("Card");
  ASSERT_NE(dialog, nullptr);
  const QPointF centre(root->window->width() / 2.0, root->window->height() / 2.0);
  // The colour at the window's centre while the card is open, compared after the red page has
  // gone.
  const QColor card = pixelAt(centre);

  root->navigator.push("/Red");
  root->settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pixelAt(centre) == QColor(Qt::red); }, 5000))
      << pixelAt(centre).name().toStdString();
  // The card does not count in the depth; only /A and /Red do.
  EXPECT_EQ(root->navigator.depth(), 2);

  root->navigator.pop();
  root->settle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return pixelAt(centre) == card; }, 5000))
      << pixelAt(centre).name().toStdString();
  EXPECT_TRUE(dialog->property("opened").toBool()) << "the dialog stayed open under the page";
  EXPECT_EQ(root->navigator.depth(), 1);
  EXPECT_EQ(root->stack->property("depth").toInt(), 1);
}

// A dialog under one over the whole window (an offer) is hidden, for screen readers too, and is there
// again as the cover goes; one that closed meanwhile stays gone.
TEST_F(OverDialogTest, a_dialog_over_the_whole_window_hides_the_dialogs_under_it_until_it_goes) {
  QObject* card = openDialog("Card");
  ASSERT_NE(card, nullptr);
  // The parent of contentItem is the dialog's drawn frame, whose visibility shows whether the card
  // can be seen.
  auto* frame = card->property("contentItem").value<QQuickItem*>()->parentItem();
  // The same card meets the cover twice: first it stays open under it, then it is closed while
  // covered.
  for (const bool cardCloses : {false, true}) {
    SCOPED_TRACE(cardCloses ? "the card closes under the cover" : "the card stays");
    QObject* cover = openDialog("Cover");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000))
        << "the card shows under the cover";
    // The page stack is hidden under the cover too.
    EXPECT_FALSE(root->stack->isVisible());
    if (cardCloses) {
      QSignalSpy closed(card, SIGNAL(closed()));
      QMetaObject::invokeMethod(card, "close");
      EXPECT_TRUE(closed.wait(5000));
    }
    QMetaObject::invokeMethod(cover, "answered", Q_ARG(QVariant, QVariant(true)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cover->property("visible").toBool(); }, 5000));
    root->settle();
    EXPECT_TRUE(root->stack->isVisible());
    // Once the cover goes, the frame shows again only if the card was not closed meanwhile.
    EXPECT_EQ(frame->isVisible(), !cardCloses);
    EXPECT_EQ(card->property("opened").toBool(), !cardCloses);
  }
}

// A page's own popups open as a dialog over the whole window comes: its dialog is hidden under it, for
// screen readers too, and there again as the cover goes; its menu closes.
TEST_F(OverDialogTest, a_dialog_over_the_whole_window_hides_a_pages_own_dialog_and_closes_its_menu) {
  root->navigator.push("/Own");
  root->settle();
  auto* page = root->currentPage();
  ASSERT_NE(page, nullptr);
  auto* own = page->property("dialog").value<QObject*>();
  auto* menu = page->property("menu").value<QObject*>();
  ASSERT_TRUE(own && menu);
  QMetaObject::invokeMethod(own, "open");
  QMetaObject::invokeMethod(menu, "open");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return own->property("opened").toBool() && menu->property("opened").toBool(); }, 5000));
  // The own dialog's drawn frame, watched as the cover comes and goes.
  auto* frame = own->property("contentItem").value<QQuickItem*>()->parentItem();
  QObject* cover = openDialog("Cover");
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000))
      << "the dialog shows under the cover";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000))
      << "the menu shows under the cover";
  EXPECT_FALSE(menu->property("opened").toBool());
  QMetaObject::invokeMethod(cover, "answered", Q_ARG(QVariant, QVariant(true)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !cover->property("visible").toBool(); }, 5000));
  root->settle();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(own->property("opened").toBool());
  // Unlike the dialog, the menu does not reopen when the cover goes.
  EXPECT_FALSE(menu->property("visible").toBool()) << "the menu came back";
}

TEST_F(OverDialogTest, a_click_on_an_open_dialog_never_reaches_the_page_below) {
  root->navigator.push("/Taps");
  root->settle();
  auto* page = root->currentPage();
  click(page);
  // The TapHandler and the MouseArea may both count one click, so at least one is asked for; the
  // count is then reset.
  ASSERT_GE(page->property("taps").toInt(), 1) << "the page counts a click";
  page->setProperty("taps", 0);

  QObject* dialog = openDialog("DelOneRecordDialog");
  ASSERT_NE(dialog, nullptr);
  // Clicks on the dialog's checkbox and title; neither may be counted by the page below.
  click(anywhere("deleteFilesBox"));
  EXPECT_FALSE(dialog->property("deleteFiles").toBool()) << "the box took the click";
  click(anywhere("dialogTitle"));
  // Gives late tap handling 50 ms to land before the page's count is read.
  QTest::qWait(50);
  EXPECT_EQ(page->property("taps").toInt(), 0);
}

}  // namespace
}  // namespace kestrow
