/*
 * Checks which threads may touch core state: any thread while no loop runs, only the loop's own
 * thread while a loop runs with enforcement on, and every thread when enforcement is off. A debug
 * build aborts when a notifier is changed off the running loop.
 */
#include "core/runtime/core_loop_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/runtime/core_loop.h"
#include "core/runtime/core_loop_ownership.h"
#include "core/runtime/notifier.h"

namespace kestrow {
namespace {

TEST(CoreLoopThread, any_thread_owns_the_core_while_no_loop_runs) {
  EXPECT_TRUE(onCoreLoopOrNoLoopRunning());
  bool other = false;
  std::thread([&] { other = onCoreLoopOrNoLoopRunning(); }).join();
  EXPECT_TRUE(other);
}

TEST(CoreLoopThread, only_the_loop_owns_the_core_while_it_runs_and_the_rule_lifts_when_it_stops) {
  // Enforcement is turned off again at the end, because the next test expects every thread to pass
  // without it.
  enforceCoreLoopOwnership(true);
  CoreLoop loop;
  loop.start();
  EXPECT_FALSE(onCoreLoopOrNoLoopRunning()) << "the starting thread no longer owns core state";
  EXPECT_TRUE(loop.callSync([] { return onCoreLoopOrNoLoopRunning(); }));
  loop.stop();
  EXPECT_TRUE(onCoreLoopOrNoLoopRunning());
  enforceCoreLoopOwnership(false);
}

TEST(CoreLoopThread, without_enforcement_every_thread_passes) {
  CoreLoop loop;
  loop.start();
  EXPECT_TRUE(onCoreLoopOrNoLoopRunning());
  loop.stop();
}

#ifndef NDEBUG
using CoreLoopThreadDeathTest = ::testing::Test;

TEST_F(CoreLoopThreadDeathTest, changing_a_notifier_off_the_running_loop_stops_a_debug_build) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        enforceCoreLoopOwnership(true);
        CoreLoop loop;
        Notifier<int> notifier;
        loop.start();
        notifier.setState(1);
      },
      "Notifier::setState ran off the core loop");
}
#endif

}  // namespace
}  // namespace kestrow
