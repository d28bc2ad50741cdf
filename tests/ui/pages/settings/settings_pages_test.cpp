// The settings pages as the app opens them: through their routes, over the app's real core (store,
// server on 127.0.0.1) with fake dialogs, clicked in an offscreen window.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "core/features/settings/settings_routes.h"
#include "core/persistence/version_provider.h"
#include "pages/settings/settings_pages.h"
#include "shell/app_qml.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/quick_items.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::FakeUiPort;
using testing::HeadlessApp;

// Each test gets a fresh temp folder, core loop, HeadlessApp, route table and navigator, plus a
// tall window that pages are shown in. Pages are opened through navigator pushes and found by
// objectName on the last page shown.
class SettingsPagesTest : public ::testing::Test {
 protected:
  // Runs once per suite, so the GUI application and shared QML engine exist before any fixture
  // builds a window.
  static void SetUpTestSuite() {
    testing::ensureGuiOnlyApplication();
    appQml();
  }

  // The loop must run before start(), because start() builds the app through callSync.
  SettingsPagesTest() {
    loop.start();
    start();
    window.resize(1080, 1700);
    window.show();
  }

  // Pages go first, so no QML page is left bound to a core being torn down. Pending events then
  // run, the core stops, and then the navigator and loop. The locale is reset to English so the
  // next test does not inherit a language.
  ~SettingsPagesTest() override {
    for (auto* item : pages) delete item;
    pages.clear();
    QCoreApplication::processEvents();
    stop();
    navigator.reset();
    loop.stop();
    testing::headlessLocales().setLocale(AppLocale::en);
  }

  // One start of the app's core over the same folder; the routes are registered against it.
  void start() {
    // Built on the core loop over the same dir every time, so a second start reads what the first
    // one stored.
    loop.callSync([&] {
      app = std::make_unique<HeadlessApp>(
          loop, ui, testing::HeadlessAppSetup{.home = dir / "home", .downloads = dir / "downloads"});
    });
    // The navigator is built on the new table; the previous one is dropped first.
    navigator.reset();
    routes = std::make_unique<RouteTable>();
    navigator = std::make_unique<Navigator>(*routes);
    // Every push is recorded. A page is built only while open() has set showPushed, so pushes from
    // clicks are recorded but not shown.
    QObject::connect(navigator.get(), &Navigator::pushRequested, navigator.get(),
                     [this](const QUrl& url, const QString& name, const QVariantMap& properties) {
                       pushed << name;
                       if (showPushed) show(url, properties);
                     });
    // createController reads app when it is called, so it always uses the app of the current
    // start.
    registerSettingsPages(
        *routes, {.loop = &loop,
                  .navigator = navigator.get(),
                  .locales = &testing::headlessLocales(),
                  .createController = [this] { return app->features->settings().createController(); },
                  .languages = &app->features->settings().languages(),
                  .settings = app->store.settings.get()});
  }
  void stop() {
    // Stops the server and flushes the store before dropping the app, so restart() reads every
    // write.
    loop.callSync([&] {
      app->server().stopServer();
      app->store.flush();
      app.reset();
    });
  }
  // What the second start reads back.
  SettingsState restart() {
    // Same teardown order as the destructor: pages before the core.
    for (auto* item : pages) delete item;
    pages.clear();
    QCoreApplication::processEvents();
    stop();
    start();
    SettingsState state;
    // Copied on the core loop, where the store lives.
    loop.callSync([&] { state = *app->store.settings->state(); });
    return state;
  }

  QQuickItem* open(const RouteId& route, const QVariantMap& args = {}) {
    const auto name = QString::fromUtf8(route.name().data(), static_cast<qsizetype>(route.name().size()));
    // Showing depends on the push emitting pushRequested synchronously. If nothing is pushed, the
    // previous page, or null, comes back.
    showPushed = true;
    navigator->push(name, args);
    showPushed = false;
    return pages.isEmpty() ? nullptr : pages.back();
  }
  // The page adopts its view model through the navigator and takes the full window size. The
  // ASSERT only leaves show() itself.
  void show(const QUrl& url, const QVariantMap& properties) {
    QQmlComponent component(&appQml().engine, url);
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    navigator->adoptViewModel(item);
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    pages << item;
    QCoreApplication::processEvents();
  }

  // Searches only the most recently shown page.
  QQuickItem* find(const QString& name) { return testing::findItem(pages.back(), name); }
  void click(const QString& name) {
    auto* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isVisible()) << name.toStdString();
    // The item's centre in window coordinates, where the click lands.
    const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
  }
  QString text(const QString& name) {
    auto* item = find(name);
    // A missing item yields a placeholder naming it, so a failed comparison shows which one was
    // absent.
    return item ? item->property("text").toString() : QString("<none: " + name + ">");
  }

  testing::TempDir dir;
  CoreLoop loop;
  FakeUiPort ui;
  std::unique_ptr<HeadlessApp> app;
  std::unique_ptr<RouteTable> routes;
  std::unique_ptr<Navigator> navigator;
  QQuickWindow window;
  QList<QQuickItem*> pages;
  QStringList pushed;
  bool showPushed = false;
};

TEST_F(SettingsPagesTest, settings_page_flips_switches_by_click_and_a_second_start_reads_them_back) {
  auto* page = open(settingsRoutes::settingsTab);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(text("serverHeading"), "Server (Offline)");
  EXPECT_EQ(text("serverButton"), "Start");
  EXPECT_EQ(text("languageValue"), "System");
  EXPECT_FALSE(find("restartNotice")->isVisible());
  EXPECT_FALSE(find("portWarning")->isVisible());
  EXPECT_FALSE(find("pinRow")->isVisible());

  click("autoFinishSwitch");
  click("quickSaveSwitch");
  ASSERT_TRUE(testing::waitWithEvents([&] { return find("quickSaveSwitch")->property("checked").toBool(); }));
  // The PIN the fake dialog will give, queued before the switch that asks for it.
  loop.callSync([&] { ui.answers = {"2468"}; });
  click("openPinSwitch");
  ASSERT_TRUE(testing::waitWithEvents([&] { return find("pinRow")->isVisible(); }));
  // Until the eye is pressed, the PIN row shows only stars.
  EXPECT_EQ(find("pinRow")->property("text").toString(), "****")
      << "the PIN is hidden until the eye is pressed";
  click("eyeButton");
  ASSERT_TRUE(testing::waitWithEvents([&] { return find("pinRow")->property("text").toString() == "2468"; }));
  EXPECT_TRUE(find("autoFinishSwitch")->property("checked").toBool());
  EXPECT_TRUE(find("quickSaveSwitch")->property("checked").toBool());
  // An empty callSync waits for the core loop, so work it had queued has run before the dialog
  // list is read.
  loop.callSync([] {});
  // Only quick save and the PIN raise a dialog; auto finish asks nothing.
  EXPECT_EQ(ui.names("dialog"), (std::vector<std::string>{"QuickSaveNotice", "PinDialog"}));

  // Pages are dropped and the core is started again over the same folder, so these values come
  // from storage.
  const auto stored = restart();
  EXPECT_TRUE(stored.autoFinish);
  EXPECT_TRUE(stored.quickSave);
  EXPECT_TRUE(stored.openPin);
  EXPECT_TRUE(stored.showPwd);
  // The PIN itself lives in the credential store, which this harness keeps in memory per start.
}

TEST_F(SettingsPagesTest, settings_page_starts_the_server_and_a_changed_alias_asks_for_a_restart) {
  // Set before the page opens, so the page shows the warning from its first state.
  loop.callSync([&] { app->store.settings->setPort(0); });
  open(settingsRoutes::settingsTab);
  ASSERT_TRUE(testing::waitWithEvents([&] { return find("portWarning")->isVisible(); }))
      << "port 0 is not the default";
  // The first click starts the server, and the button then reads "Restart".
  click("serverButton");
  ASSERT_TRUE(testing::waitWithEvents([&] { return text("serverButton") == "Restart"; }));
  EXPECT_EQ(text("serverHeading"), "Server");
  // The alias is changed on the core while the server runs; the page must flag that a restart is
  // needed.
  loop.callSync([&] { app->store.settings->setAlias("Renamed"); });
  ASSERT_TRUE(testing::waitWithEvents([&] { return find("restartNotice")->isVisible(); }));
  EXPECT_EQ(text("aliasValue"), "Renamed");
  // A restart clears the notice.
  click("serverButton");
  ASSERT_TRUE(testing::waitWithEvents([&] { return !find("restartNotice")->isVisible(); }));
  click("stopButton");
  ASSERT_TRUE(testing::waitWithEvents([&] { return text("serverButton") == "Start"; }));
}

TEST_F(SettingsPagesTest, language_page_checks_the_device_entry_and_zh_hk_sets_the_chinese_title) {
  open(settingsRoutes::languagePage);
  auto* list = find("languageList");
  ASSERT_NE(list, nullptr);
  // Row 0 is the device entry, which is checked while no language is stored.
  EXPECT_EQ(list->property("count").toInt(), 47);
  auto* first = find("languageRow0");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(testing::findItem(first, "check")->isVisible()) << "no stored choice checks the device entry";

  window.setTitle("before");
  // Scrolls so row 45 is instantiated and visible before it is clicked.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  QCoreApplication::processEvents();
  click("languageRow45");
  // Choosing row 45 must retitle the window with the Chinese app name; the locale checked below is
  // zhHk.
  const auto chinese = QString::fromUtf8(testing::headlessLocales().translations(AppLocale::zhCn)->appName());
  ASSERT_TRUE(testing::waitWithEvents([&] { return window.title() == chinese; }));
  auto* vm = pages.back()->property("vm").value<QObject*>();
  ASSERT_TRUE(testing::waitWithEvents(
      [&] { return vm->property("rows").toList().at(45).toMap().value("selected").toBool(); }));
  EXPECT_FALSE(vm->property("rows").toList().at(0).toMap().value("selected").toBool());
  EXPECT_EQ(testing::headlessLocales().currentLocale(), AppLocale::zhHk);
  // The choice survives a restart.
  EXPECT_EQ(restart().locale, AppLocale::zhHk);
}

TEST_F(SettingsPagesTest, language_page_keeps_its_scroll_bar_beside_the_rows_in_either_direction) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "left to right");
    // The second pass pushes a new page on top; find() looks only at that one.
    auto* page = open(settingsRoutes::languagePage);
    ASSERT_NE(page, nullptr);
    // Attached properties are written through the page's QML context. childrenInherit makes the
    // rows and bar mirror too.
    QQmlProperty(page, "LayoutMirroring.enabled", qmlContext(page)).write(mirrored);
    QQmlProperty(page, "LayoutMirroring.childrenInherit", qmlContext(page)).write(true);
    QCoreApplication::processEvents();
    auto* bar = find("languageBar");
    auto* row = find("languageRow1");
    ASSERT_TRUE(bar && row);
    const auto barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    const auto rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    EXPECT_GT(barRect.width(), 0);
    EXPECT_FALSE(barRect.intersects(rowRect)) << "the bar covers no part of a row";
    // The bar lies left of the rows exactly when the layout is mirrored.
    EXPECT_EQ(barRect.center().x() < rowRect.center().x(), mirrored) << "it stands at the rows' end";
  }
}

TEST_F(SettingsPagesTest, language_page_stands_centred_and_at_most_600_wide_in_a_wide_window) {
  auto* page = open(settingsRoutes::languagePage);
  ASSERT_NE(page, nullptr);
  // Wider than 800, so the 600 cap applies.
  ASSERT_GT(page->width(), 800);
  auto* column = find("languageColumn");
  ASSERT_NE(column, nullptr);
  const auto rect = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
  EXPECT_EQ(rect.width(), 600);
  // Centred to within 1 px.
  EXPECT_NEAR(rect.center().x(), page->width() / 2, 1);
}

TEST_F(SettingsPagesTest, about_page_shows_the_version_of_this_build) {
  open(settingsRoutes::aboutPage);
  // The line must match the version this build reports.
  EXPECT_EQ(text("versionLine"), "Version: " + QString::fromStdString(VersionProvider::current()));
}

TEST_F(SettingsPagesTest, help_page_without_arguments_shows_no_title_and_no_picture) {
  // Pushed with no arguments, so there is no title and the picture takes no height.
  auto* page = open(settingsRoutes::viewHelpPage.id);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->property("title").toString(), "");
  EXPECT_EQ(find("helpPicture")->height(), 0);
  auto* withPicture = open(settingsRoutes::viewHelpPage.id,
                           {{"title", "How to scan"}, {"image", "qrc:/kestrow/img/home_logo.svg"}});
  EXPECT_EQ(withPicture->property("title").toString(), "How to scan");
  EXPECT_GT(find("helpPicture")->height(), 0);
}

TEST_F(SettingsPagesTest, narrow_layout_tab_leads_to_the_more_page_with_the_server) {
  open(settingsRoutes::settingsTabPhone);
  // The phone tab has no server section but keeps the PIN switch.
  EXPECT_EQ(find("serverHeading"), nullptr) << "the tab has no server section";
  EXPECT_NE(find("openPinSwitch"), nullptr);
  click("moreRow");
  // The click only records the push; the page is opened below so it is actually shown.
  ASSERT_EQ(pushed.back(), "/SettingMorePage");
  open(settingsRoutes::settingMorePage);
  EXPECT_EQ(text("serverHeading"), "Server (Offline)");
  EXPECT_NE(find("privacyRow"), nullptr);
}

// KESTROW_SETTINGS_SCREENSHOTS=<dir> saves the settings page light and dark, in English and Chinese,
// and the language page, at the window's size.
TEST_F(SettingsPagesTest, screenshots) {
  const auto shots = qEnvironmentVariable("KESTROW_SETTINGS_SCREENSHOTS");
  // Runs only when the environment variable names a folder.
  if (shots.isEmpty()) GTEST_SKIP() << "no screenshot folder given";
  window.resize(1080, 740);
  QString error;
  // Each page is reparented onto this themed frame so the captures carry the theme's background.
  auto root = testing::themedFrame(appQml().engine, window, &error);
  ASSERT_NE(root, nullptr) << error.toStdString();
  loop.callSync([&] { app->store.settings->setAlias("Quiet Fig"); });
  auto& theme = appQml().shell.theme();
  struct Shot {
    const char* name;
    RouteId route;
    ThemeMode mode;
    AppLocale locale;
  };
  for (const auto& shot :
       {Shot{"settings-light.png", settingsRoutes::settingsTab, ThemeMode::light, AppLocale::en},
        Shot{"settings-dark.png", settingsRoutes::settingsTab, ThemeMode::dark, AppLocale::en},
        Shot{"settings-zh-light.png", settingsRoutes::settingsTab, ThemeMode::light, AppLocale::zhCn},
        Shot{"settings-zh-dark.png", settingsRoutes::settingsTab, ThemeMode::dark, AppLocale::zhCn},
        Shot{"language.png", settingsRoutes::languagePage, ThemeMode::light, AppLocale::en}}) {
    theme.setThemeMode(shot.mode);
    appQml().settings.setLocale(shot.locale);
    auto* page = open(shot.route);
    ASSERT_NE(page, nullptr);
    page->setParentItem(root.get());
    // Gives the page 400 ms to settle and render before the grab.
    QTest::qWait(400);
    EXPECT_TRUE(window.grabWindow().save(shots + "/" + shot.name)) << shot.name;
  }
  // Theme and locale go back to defaults so later tests are unaffected.
  theme.setThemeMode(ThemeMode::system);
  appQml().settings.setLocale(AppLocale::en);
  // The pages are deleted and the list cleared here, so the destructor finds nothing left to
  // delete.
  for (auto* item : pages) delete item;
  pages.clear();
}

}  // namespace
}  // namespace kestrow
