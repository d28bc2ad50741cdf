/*
 * Checks that WindowHelper sends the right calls to a native window port when hiding to and
 * showing from the tray, and tells its sleep callback. FakeWindow records each port call in order.
 * The fixture supplies the tray-visibility and sleep callbacks. A last test checks that TrayHelper
 * on a platform without a tray reports failure, logs one warning and still accepts its other
 * calls.
 */
#include "shell/native/window_helper.h"

#include "core/runtime/logger.h"
#include "shell/native/tray_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

struct FakeWindow : NativeWindowPort {
  std::vector<std::string> calls;
  void show() override { calls.push_back("show"); }
  void hide() override { calls.push_back("hide"); }
  void focus() override { calls.push_back("focus"); }
  void minimize() override { calls.push_back("minimize"); }
};

// The tray lambda reads trayShown on each call, so a test may change it after construction; sleep
// records every value passed.
struct HelperFixture {
  FakeWindow window;
  bool trayShown = true;
  std::vector<bool> sleep;
  WindowHelper helper{window, [this] { return trayShown; }, [this](bool asleep) { sleep.push_back(asleep); }};
};

TEST(WindowHelper, hiding_to_the_tray_hides_the_window_and_sleeps) {
  HelperFixture f;
  f.helper.hideToTray();
  EXPECT_EQ(f.window.calls, std::vector<std::string>{"hide"});
  EXPECT_EQ(f.sleep, std::vector<bool>{true});
}

// Without a tray the window is minimised instead of hidden, but it still goes to sleep.
TEST(WindowHelper, without_a_tray_the_window_is_minimised_so_it_stays_reachable) {
  HelperFixture f;
  f.trayShown = false;
  f.helper.hideToTray();
  EXPECT_EQ(f.window.calls, std::vector<std::string>{"minimize"});
  EXPECT_EQ(f.sleep, std::vector<bool>{true});
}

// Show comes before focus.
TEST(WindowHelper, showing_from_the_tray_shows_focuses_and_wakes) {
  HelperFixture f;
  f.helper.showFromTray();
  EXPECT_EQ(f.window.calls, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(f.sleep, std::vector<bool>{false});
}

// Only records from the "TrayHelper" logger are kept, so exactly one warning is expected.
TEST(TrayHelper, a_desktop_without_a_tray_starts_without_one_and_says_why) {
  std::vector<std::string> warnings;
  const int sink = LogRoot::addSink([&](const LogRecord& r) {
    if (r.loggerName == "TrayHelper") warnings.push_back(r.message);
  });
  TrayHelper tray;  // the offscreen platform has no tray
  EXPECT_FALSE(tray.initTray(QIcon(":/kestrow/img/home_logo.svg"), {"Open", "Quit", "Kestrow"}));
  EXPECT_FALSE(tray.available());
  tray.popUpMenu();  // nothing to pop up, nothing breaks
  tray.destroyTray();
  LogRoot::removeSink(sink);
  EXPECT_EQ(warnings, std::vector<std::string>{"Failed to init tray"});
}

}  // namespace
}  // namespace kestrow
