/*
 * Drives the home page QML in a window over a home page controller running on a core loop. It
 * checks the rail's tabs and their accessibility labels, the lazy building of tab views, the
 * logo's visibility by height, the two-press escape to quit, file drops, the unread badge and
 * re-tapping the message tab. One locale settings, engine and Tr serve the whole suite, while each
 * test builds its own routes, loop, controller, view model and window. Tab changes reach the GUI
 * thread through the core loop, so tests poll with waitForTab instead of reading the tab at once.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "bridge/navigator.h"
#include "core/features/home/home_page_controller.h"
#include "core/i18n/locale_settings.h"
#include "core/runtime/build_info.h"
#include "core/runtime/clock.h"
#include "i18n/tr.h"
#include "pages/home/home/home_page_view_model.h"
#include "support/quick_items.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

// The real home page in a real window, over a home controller on a running core loop.
class HomePageTest : public ::testing::Test {
 protected:
  // Built once for the suite: Tr is attached to this one engine, and every test's page is created
  // from it.
  static void SetUpTestSuite() {
    testing::ensureGuiOnlyApplication();
    const auto dir = std::filesystem::path(kestrow::builtResourcesDir()) / "i18n";
    settings =
        new LocaleSettings(LocaleSettings::loadTables(dir), [] { return std::vector<PlatformLocale>{}; });
    engine = new QQmlEngine;
    tr = new Tr(*settings);
    tr->attach(*engine);
  }
  // The engine goes before the Tr attached to it, and the settings that Tr was built over go last.
  static void TearDownTestSuite() {
    delete engine;
    delete tr;
    delete settings;
  }

  void SetUp() override {
    // Two tabs have views, as their features register them: a view that takes its view model.
    testing::writeFile(dir.path() / "TabView.qml",
                       "import QtQuick\nItem { required property QtObject vm; objectName: \"tabView\" }\n");
    // Only the Receive and Send routes get a view, so the tabs at 2 and 3 have none. Each factory
    // records the view model it makes, which lets tests count builds and see destruction through
    // QPointer.
    for (const char* route : {"ReceiveTab", "SendTab"}) {
      routes.addPage(route,
                     QUrl::fromLocalFile(QString::fromStdString((dir.path() / "TabView.qml").string())),
                     [this, route](const QVariantMap&) -> std::unique_ptr<QObject> {
                       auto vm = std::make_unique<QObject>();
                       vm->setObjectName(route);
                       tabViewModels.push_back(vm.get());
                       return vm;
                     });
    }
    // The loop must run before the controller is handed its executor and scheduler.
    loop.start();
    controller = std::make_shared<HomePageController>(analytics, bus, loop.executor(), loop.scheduler());
    // The translation lookup reads the shared settings' current table, so toast texts follow
    // whatever locale is set. The hooks only record drops, quits and scroll requests, and the fake
    // clock lets the escape test move time by hand.
    vm = std::make_unique<HomePageViewModel>(
        loop, *controller, navigator,
        [](const char* key) { return QString::fromUtf8(settings->currentTranslations()->text(key)); },
        HomePageViewModel::Hooks{.firstFrame = [] {},
                                 .dropped = [this](auto paths) { dropped = paths; },
                                 .quit = [this] { ++quits; },
                                 .scrollToUnread = [this] { ++unreadScrolls; }},
        clock);
    // Set before the component is created, so HomePage.qml can resolve navigator while it is being
    // built.
    engine->rootContext()->setContextProperty("navigator", &navigator);
    QQmlComponent component(engine, QUrl("qrc:/kestrow/pages/home/home/HomePage.qml"));
    window = std::make_unique<QQuickWindow>();
    window->resize(1080, 740);
    // The view model is given as an initial property at creation rather than assigned afterwards.
    page = qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"vm", QVariant::fromValue(vm.get())}}));
    ASSERT_NE(page, nullptr) << component.errorString().toStdString();
    page->setParentItem(window->contentItem());
    page->setSize(QSizeF(1080, 740));
    window->show();
    // Lets the window show and pending events run before a test looks for items.
    QCoreApplication::processEvents();
  }

  // The page goes before the window and the view model it binds to, and the loop stops before the
  // controller is released.
  void TearDown() override {
    delete page;
    window.reset();
    vm.reset();
    loop.stop();
    controller.reset();
  }

  // By object name through the visual tree (Repeater delegates are not QObject children).
  QQuickItem* find(const char* name) const { return testing::findItem(page, name); }

  // Waits until the core loop's state has come back to the GUI thread.
  bool waitForTab(int tab) {
    // At most 200 polls of 5 ms each, so the wait is bounded at about one second.
    for (int i = 0; i < 200 && vm->currentTab() != tab; ++i) QTest::qWait(5);
    return vm->currentTab() == tab;
  }

  testing::TempDir dir;
  // The view models the tabs' routes made, in order; null once destroyed.
  std::vector<QPointer<QObject>> tabViewModels;
  NullAnalytics analytics;
  EventBusUtil bus;
  CoreLoop loop;
  FakeClock clock;
  RouteTable routes;
  Navigator navigator{routes};
  std::shared_ptr<HomePageController> controller;
  std::unique_ptr<HomePageViewModel> vm;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* page = nullptr;
  std::vector<std::string> dropped;
  int quits = 0;
  int unreadScrolls = 0;

  static inline LocaleSettings* settings = nullptr;
  static inline QQmlEngine* engine = nullptr;
  static inline Tr* tr = nullptr;
};

// railItem0 to railItem3 must exist; railItem4 must not.
TEST_F(HomePageTest, rail_shows_four_tabs_and_a_click_switches_the_page) {
  for (int i = 0; i < 4; ++i) ASSERT_NE(find(("railItem" + std::to_string(i)).c_str()), nullptr);
  EXPECT_EQ(find("railItem4"), nullptr) << "settings open from their own button, not the rail";

  auto* send = find("railItem1");
  // The point (46, 43) is in the rail item's own coordinates and is mapped to the scene, so the
  // click lands on the Send item wherever the rail lays it out.
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, send->mapToScene(QPointF(46, 43)).toPoint());
  ASSERT_TRUE(waitForTab(1));
  EXPECT_EQ(find("tabPages")->property("currentIndex").toInt(), 1);
}

TEST_F(HomePageTest, screen_readers_find_each_rail_tab_and_the_settings_button_by_its_label) {
  const QStringList labels{"Receive", "Send", "Chat", "History"};
  for (int i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i].toStdString());
    auto* accessible = QAccessible::queryAccessibleInterface(find(("railItem" + std::to_string(i)).c_str()));
    ASSERT_NE(accessible, nullptr) << "missing from the accessibility tree";
    EXPECT_EQ(accessible->role(), QAccessible::PageTab);
    EXPECT_EQ(accessible->text(QAccessible::Name), labels[i]);
  }
  auto* settings = QAccessible::queryAccessibleInterface(find("settingsButton"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->role(), QAccessible::Button);
  EXPECT_EQ(settings->text(QAccessible::Name), "Settings");

  // Pressed by a screen reader, a tab opens as a click opens it.
  auto* send = QAccessible::queryAccessibleInterface(find("railItem1"));
  ASSERT_NE(send->actionInterface(), nullptr);
  send->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(waitForTab(1));
}

TEST_F(HomePageTest, only_the_shown_tab_is_built_and_a_tab_once_shown_stays_built) {
  // Counts only Loader children, indexing them among loaders alone, and lists those that are
  // active in child order.
  auto built = [this] {
    std::vector<int> out;
    int index = 0;
    for (auto* child : find("tabPages")->childItems()) {
      if (!child->inherits("QQuickLoader")) continue;
      if (child->property("active").toBool()) out.push_back(index);
      ++index;
    }
    return out;
  };
  const int start = vm->currentTab();
  EXPECT_EQ(built(), std::vector<int>{start});

  // Picks 0 when the start tab is 1 and 1 otherwise, so it always differs from the start tab.
  const int other = start == 1 ? 0 : 1;
  vm->tapTab(other);
  ASSERT_TRUE(waitForTab(other));
  QCoreApplication::processEvents();
  // Sorted because built() lists tabs in child order. Returning to the start tab must leave both
  // built.
  auto both = std::vector<int>{std::min(start, other), std::max(start, other)};
  EXPECT_EQ(built(), both);
  vm->tapTab(start);
  ASSERT_TRUE(waitForTab(start));
  QCoreApplication::processEvents();
  EXPECT_EQ(built(), both);
}

TEST_F(HomePageTest, a_tab_shows_its_routes_view_with_a_view_model_made_when_first_shown) {
  const auto viewOf = [this](int index) -> QQuickItem* {
    auto* loader = find(("tab" + std::to_string(index)).c_str());
    return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
  };
  ASSERT_TRUE(waitForTab(0));
  ASSERT_EQ(tabViewModels.size(), 1u) << "only the tab shown first is built";
  ASSERT_NE(viewOf(0), nullptr);
  EXPECT_EQ(viewOf(0)->objectName(), "tabView");
  EXPECT_EQ(viewOf(0)->property("vm").value<QObject*>(), tabViewModels[0].data());
  EXPECT_EQ(tabViewModels[0]->objectName(), "ReceiveTab");

  vm->tapTab(1);
  ASSERT_TRUE(waitForTab(1));
  QCoreApplication::processEvents();
  ASSERT_EQ(tabViewModels.size(), 2u);
  EXPECT_EQ(viewOf(1)->property("vm").value<QObject*>(), tabViewModels[1].data());
  // Tab 3 has no route, so no view model is made, yet its loader still yields an item.
  vm->tapTab(3);
  ASSERT_TRUE(waitForTab(3));
  QCoreApplication::processEvents();
  EXPECT_EQ(tabViewModels.size(), 2u) << "a tab without a registered view gets none";
  EXPECT_NE(viewOf(3), nullptr) << "it shows an empty page instead";

  // Clearing page makes TearDown's delete a no-op. Flushing deferred deletes lets the QPointers
  // report whether the tab view models went with the page.
  delete page;
  page = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const auto& made : tabViewModels)
    EXPECT_TRUE(made.isNull()) << "a tab's view model goes with the page";
}

TEST_F(HomePageTest, logo_shows_only_on_windows_taller_than_500) {
  struct Case {
    int height;
    bool logo;
  };
  // 500 is the boundary: 501 shows the logo and 500 hides it.
  for (auto c : {Case{740, true}, Case{501, true}, Case{500, false}}) {
    page->setHeight(c.height);
    QCoreApplication::processEvents();
    EXPECT_EQ(find("homeLogo")->isVisible(), c.logo) << c.height;
  }
}

// The first back only toasts. Three seconds later is past the two-second window, so the second
// back toasts again. The third comes 1.5 s after the second, within the window, and quits.
TEST_F(HomePageTest, escape_twice_within_two_seconds_quits_otherwise_it_asks_again) {
  QSignalSpy toasts(&navigator, &Navigator::toastRequested);
  vm->back();
  clock.advance(std::chrono::seconds(3));
  vm->back();
  EXPECT_EQ(quits, 0);
  ASSERT_EQ(toasts.count(), 2);
  // The expected text is whatever the suite's current translation table gives for the toast key.
  EXPECT_EQ(toasts.at(0).at(0).toString(), QString::fromUtf8("再按一次退出应用"));
  clock.advance(std::chrono::milliseconds(1500));
  vm->back();
  EXPECT_EQ(quits, 1);
}

TEST_F(HomePageTest, dropped_files_reach_the_selection_and_show_the_send_tab) {
  // Only the local file URL is kept, and the https URL is dropped. The drop then switches to the
  // Send tab (1).
  vm->dropUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.invalid/x")});
  EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/a.txt"});
  EXPECT_TRUE(waitForTab(1));
}

// One digit gives width 20. Anything over 99 shows "99+" with width 30, so 150 gives "99+" and 30.
TEST_F(HomePageTest, unread_badge_text_and_width) {
  vm->setUnread(7);
  EXPECT_EQ(vm->badgeText(), "7");
  EXPECT_EQ(vm->badgeWidth(), 20);
  vm->setUnread(150);
  EXPECT_EQ(vm->badgeText(), "99+");
  EXPECT_EQ(vm->badgeWidth(), 30);
}

TEST_F(HomePageTest,
       tapping_the_open_message_tab_again_scrolls_to_the_unread_chats_only_when_there_are_some) {
  const int msg = static_cast<int>(HomeTab::msg);
  // The first tap opens the message tab. A second tap with nothing unread scrolls nothing, and
  // with 3 unread it scrolls once. After leaving for tab 0, the next tap only reopens the tab, so
  // the count stays 1.
  vm->tapTab(msg);
  ASSERT_TRUE(waitForTab(msg));
  vm->tapTab(msg);
  EXPECT_EQ(unreadScrolls, 0) << "nothing unread";
  vm->setUnread(3);
  vm->tapTab(msg);
  EXPECT_EQ(unreadScrolls, 1);
  vm->tapTab(0);
  ASSERT_TRUE(waitForTab(0));
  vm->tapTab(msg);
  EXPECT_EQ(unreadScrolls, 1) << "the first tap only opens the tab";
}

}  // namespace

}  // namespace kestrow
