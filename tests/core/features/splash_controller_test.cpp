/*
 * Tests the splash routine by running it on a private io_context with an in-memory consent store,
 * a configuration coroutine that counts its calls and can be made to throw, and a fake clock. Each
 * test presets the dialog answers or the stored consent, starts the routine, and then checks what
 * the fake UI recorded: dialogs, page replacements, toasts and quit calls, along with the clock's
 * pending sleepers. The pause test moves the clock by hand and polls again between steps.
 */
#include "core/features/splash/splash_controller.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/runtime/clock.h"
#include "support/fake_ui_port.h"

namespace kestrow {
namespace {

// Keeps consent in a plain field, so a test can preset it or read back whether the routine stored
// it.
struct MemoryConsent : ConsentStore {
  bool agreed = false;
  bool isAgreed() const override { return agreed; }
  void setAgreed() override { agreed = true; }
};

// Runs the splash routine on a loop of its own, on a clock that moves only when the test says.
struct SplashRun {
  testing::FakeUiPort ui;
  MemoryConsent consent;
  FakeClock clock;
  int configured = 0;
  bool failConfig = false;
  boost::asio::io_context io;
  // Each call of the configuration step bumps configured. With failConfig set it throws, and its
  // message "no workers" is the toast text the failing test expects.
  SplashController splash{ui, consent,
                          [this]() -> boost::asio::awaitable<void> {
                            ++configured;
                            if (failConfig) throw std::runtime_error("no workers");
                            co_return;
                          },
                          clock};

  // shown is handed to run. The test without a window passes false and expects home with no
  // sleeper left on the clock.
  void start(bool shown = true) {
    boost::asio::co_spawn(io, splash.run(shown), boost::asio::detached);
    settle();
  }
  // Runs what is ready; the routine then waits for an answer, the clock, or has ended.
  void settle() {
    // poll leaves the context stopped once no ready work is left, so without restart a second
    // settle would run nothing.
    io.restart();
    io.poll();
  }
  // Suits only paths that finish in one poll; a pause or an unanswered dialog leaves the context
  // running and fails the assertion.
  void run() {
    start();
    ASSERT_TRUE(io.stopped()) << "the routine waits for something";
  }
};

TEST(SplashPage, first_start_asks_for_consent_and_goes_home_without_the_pause) {
  SplashRun r;
  r.ui.answers = {true};
  r.run();
  EXPECT_EQ(r.ui.names("dialog"), std::vector<std::string>{"AgreementDialog"});
  EXPECT_TRUE(r.consent.agreed);
  EXPECT_EQ(r.configured, 1);
  EXPECT_EQ(r.ui.names("replace"), std::vector<std::string>{"/HomePage"});
  EXPECT_EQ(r.clock.sleepers(), 0u);
}

TEST(SplashPage, later_start_shows_no_dialog_and_waits_a_second) {
  SplashRun r;
  r.consent.agreed = true;
  r.start();
  EXPECT_TRUE(r.ui.names("dialog").empty());
  EXPECT_EQ(r.configured, 1);
  EXPECT_TRUE(r.ui.names("replace").empty()) << "the home page came before the pause";
  // Stopping one millisecond short of pause and then adding the last millisecond shows the wait
  // ends exactly at pause.
  r.clock.advance(SplashController::pause - std::chrono::milliseconds(1));
  r.settle();
  EXPECT_TRUE(r.ui.names("replace").empty()) << "the pause ended early";
  r.clock.advance(std::chrono::milliseconds(1));
  r.settle();
  EXPECT_EQ(r.ui.names("replace"), std::vector<std::string>{"/HomePage"});
  EXPECT_TRUE(r.io.stopped());
}

TEST(SplashPage, later_start_without_a_window_goes_home_without_the_pause) {
  SplashRun r;
  r.consent.agreed = true;
  r.start(false);
  EXPECT_EQ(r.configured, 1);
  EXPECT_EQ(r.ui.names("replace"), std::vector<std::string>{"/HomePage"});
  EXPECT_EQ(r.clock.sleepers(), 0u);
  EXPECT_TRUE(r.io.stopped());
}

TEST(SplashPage, declining_then_reading_again_loops_until_agreed) {
  SplashRun r;
  // The answers trace the loop. The agreement dialog gets false, the ensure dialog gets true (read
  // again), and this repeats once more. The final true at the agreement dialog agrees, so
  // configuration runs once.
  r.ui.answers = {false, true, false, true, true};
  r.run();
  const std::vector<std::string> expected = {"AgreementDialog", "AgreementEnsureDialog", "AgreementDialog",
                                             "AgreementEnsureDialog", "AgreementDialog"};
  EXPECT_EQ(r.ui.names("dialog"), expected);
  EXPECT_EQ(r.configured, 1);
}

TEST(SplashPage, declining_twice_starts_nothing_and_quits) {
  SplashRun r;
  // A false at the agreement dialog and a false at the ensure dialog lead to a quit recorded with
  // argument "0", and configuration never runs.
  r.ui.answers = {false, false};
  r.run();
  EXPECT_EQ(r.configured, 0);
  EXPECT_FALSE(r.consent.agreed);
  EXPECT_TRUE(r.ui.names("replace").empty());
  EXPECT_EQ(r.ui.names("quit"), std::vector<std::string>{"0"});
}

TEST(SplashPage, failing_configuration_is_shown_and_the_home_page_still_follows) {
  SplashRun r;
  r.ui.answers = {true};
  r.failConfig = true;
  r.run();
  EXPECT_EQ(r.ui.names("toast"), std::vector<std::string>{"no workers"});
  EXPECT_EQ(r.ui.names("replace"), std::vector<std::string>{"/HomePage"});
}

}  // namespace
}  // namespace kestrow
