/*
 * Builds a whole desktop stack around an offscreen QWindow: persistence and settings under a
 * temporary directory, a running core loop, a home page controller, the shell kit with its tray, a
 * placement controller over one screen, and the DesktopWatchers under test. The watchers' quit
 * hook only records exit codes, so a quit never ends the process. Tests send close, move and
 * resize events straight to the window and read back stored values through the core loop's
 * callSync. They cover closing with and without minimise-to-tray, storing the placement only once
 * a drag comes to rest, flushing it at once, and the tray menu's items.
 */
#include "shell/watchers/desktop_watchers.h"
#include "support/word_tables.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTest>
#include <QWindow>
#include <filesystem>

#include "core/persistence/memory_credential_store.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/preference_keys.h"
#include "core/persistence/settings_service.h"
#include "shell/shell_kit.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// One 1920x1080 display at the origin, which is also the primary one.
struct OneScreen : ScreenPort {
  std::vector<DisplayInfo> displays() override { return {primaryDisplay()}; }
  DisplayInfo primaryDisplay() override { return DisplayInfo{0, 0, 1920, 1080}; }
};

// The watchers over a real (offscreen) window, a real store and the shell's real tray and window
// helpers; quitting is recorded instead of done.
class DesktopWatchersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart; remove_all clears
    // whatever an earlier run with the same id left behind.
    root = fs::temp_directory_path() / ("kestrow-watchers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    PersistenceOptions o;
    o.paths.executableDir = root / "bin";
    o.paths.configDir = root / "config";
    o.paths.dataDir = root / "data";
    fs::create_directories(o.paths.executableDir);
    o.credentials = std::make_shared<MemoryCredentialStore>();
    o.texts = std::make_shared<testing::WordTables>();
    // A fixed security context is handed back instead of a generated one.
    o.generateSecurityContext = [] { return StoredSecurityContext{"k", "p", "c", "AB"}; };
    persistence = PersistenceService::initialize(o);
    settings = std::make_unique<SettingsService>(persistence);
    // The loop is started before the home controller is made, since that controller is given the
    // loop's executor and scheduler.
    loop.start();
    home = std::make_unique<HomePageController>(analytics, bus, loop.executor(), loop.scheduler());

    ShellKit::Options shellOptions;
    shellOptions.maker = MakerConfig::load(MakerConfig::defaultPath());
    shellOptions.documentsPath = QDir::tempPath();
    shellOptions.executablePath = "/usr/bin/kestrow";
    shellOptions.configHome = root / "xdg";
    shell = std::make_unique<ShellKit>(shellOptions);
    // Size and position are set before showing: the close test expects 900x600 to be stored, and
    // the drag test moves on from x 100.
    window.resize(900, 600);
    window.setPosition(100, 80);
    window.show();
    shell->attachWindow(&window);
    placement = std::make_shared<WindowDimensionsController>(persistence, std::make_shared<OneScreen>());
    watchers = std::make_unique<DesktopWatchers>(
        loop, *settings, placement, *shell, *home,
        DesktopWatchers::Hooks{
            .addToSelection = {}, .lifecycle = {}, .quit = [this](int code) { quits.push_back(code); }});
    watchers->attachWindow(&window);
  }

  void TearDown() override {
    // The watchers are destroyed while the loop still runs, and the loop stops before the
    // directory is removed.
    watchers.reset();
    loop.stop();
    fs::remove_all(root);
  }

  // The settings screens own this setter; the test writes the stored value and rebuilds the service.
  void setMinimizeToTray(bool on) {
    // The preference write and the rebuild of the settings state both run on the core loop;
    // processEvents then delivers whatever is queued on the test thread before the test goes on.
    loop.callSync([&] {
      persistence->preferences()->setBool(PreferenceKeys::minimizeToTray, on);
      settings->setState(SettingsService::init(*persistence));
    });
    QCoreApplication::processEvents();
  }

  std::optional<WindowDimensions> stored() {
    // Runs on the loop; an empty optional means no placement has been stored yet.
    return loop.callSync([&] { return persistence->getWindowLastDimensions(); });
  }

  fs::path root;
  CoreLoop loop;
  NullAnalytics analytics;
  EventBusUtil bus;
  std::shared_ptr<PersistenceService> persistence;
  std::unique_ptr<SettingsService> settings;
  std::unique_ptr<HomePageController> home;
  std::unique_ptr<ShellKit> shell;
  QWindow window;
  std::shared_ptr<WindowDimensionsController> placement;
  std::unique_ptr<DesktopWatchers> watchers;
  std::vector<int> quits;
};

TEST_F(DesktopWatchersTest, closing_without_minimise_to_tray_stores_the_placement_and_quits) {
  setMinimizeToTray(false);
  QCloseEvent close;
  QCoreApplication::sendEvent(&window, &close);
  EXPECT_FALSE(close.isAccepted()) << "the window never closes by itself";
  EXPECT_EQ(quits, std::vector<int>{0});
  auto dimensions = stored();
  ASSERT_TRUE(dimensions);
  EXPECT_EQ(dimensions->size, (WindowSize{900, 600}));
}

TEST_F(DesktopWatchersTest, closing_with_minimise_to_tray_keeps_running_and_sleeps) {
  setMinimizeToTray(true);
  // Checked on the loop, so the close below happens only after the rebuilt state holds the new
  // value.
  ASSERT_TRUE(loop.callSync([&] { return settings->state()->minimizeToTray; }));
  QCoreApplication::processEvents();
  QCloseEvent close;
  QCoreApplication::sendEvent(&window, &close);
  EXPECT_TRUE(quits.empty());
  EXPECT_TRUE(watchers->asleep());
  // Offscreen there is no tray, so the window is minimised rather than hidden: never unreachable.
  EXPECT_TRUE(window.isVisible());
}

TEST_F(DesktopWatchersTest, dragging_the_window_stores_its_placement_once_it_comes_to_rest) {
  // A 20 ms quiet period keeps the waits short; a placement is stored only after that long without
  // a move or resize.
  watchers->setPlacementQuietPeriod(std::chrono::milliseconds(20));
  // What showing the window placed is stored first, so that only the drag is left to see.
  QCoreApplication::processEvents();
  // Waits for the placement stored after showing the window, so before holds that state and not an
  // empty one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watchers->placementPending(); }, 10000));
  const auto before = stored();

  // Forty moves one pixel apart, sent back to back so none is followed by a quiet period; the last
  // one leaves the window at (140, 90).
  for (int x = 101; x <= 140; ++x) {
    QMoveEvent move(QPoint(x, 90), QPoint(x - 1, 90));
    QCoreApplication::sendEvent(&window, &move);
  }
  // The window really takes the new size too: the platform's own resize event may come later.
  window.resize(950, 650);
  QResizeEvent resize(QSize(950, 650), QSize(900, 600));
  QCoreApplication::sendEvent(&window, &resize);
  EXPECT_TRUE(watchers->placementPending());
  EXPECT_EQ(stored(), before) << "nothing is stored while the window still moves";

  ASSERT_TRUE(QTest::qWaitFor([&] { return !watchers->placementPending(); }, 10000));
  // The position comes from the last move and the size from the resize: (140, 90) and 950x650.
  EXPECT_EQ(stored(), (WindowDimensions{{140, 90}, {950, 650}}));
}

TEST_F(DesktopWatchersTest, quitting_during_a_drag_still_stores_where_the_window_was_left) {
  QMoveEvent move(QPoint(300, 200), QPoint(100, 80));
  QCoreApplication::sendEvent(&window, &move);
  ASSERT_TRUE(watchers->placementPending());
  // flushPlacement stores the pending placement at once instead of waiting for the quiet period,
  // so x reads 300 right after.
  watchers->flushPlacement();
  EXPECT_FALSE(watchers->placementPending());
  const auto x =
      loop.callSync([&] { return persistence->preferences()->getDouble(PreferenceKeys::windowOffsetX); });
  EXPECT_EQ(x, 300.0);
}

TEST_F(DesktopWatchersTest, tray_quit_does_not_store_the_placement_and_open_wakes_the_window) {
  // The tray's "close" item quits with code 0, and unlike closing the window it leaves no
  // placement stored.
  emit shell->tray().menuItemClicked("close");
  EXPECT_EQ(quits, std::vector<int>{0});
  EXPECT_FALSE(stored());

  watchers->setAsleep(true);
  emit shell->tray().menuItemClicked("open");
  EXPECT_FALSE(watchers->asleep());
  // An item the watchers do not know does nothing, so quits still holds just one code.
  emit shell->tray().menuItemClicked("something else");
  EXPECT_EQ(quits.size(), 1u);
}

}  // namespace
}  // namespace kestrow
