#include "bridge/state_mirror.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace kestrow {
namespace {

// A core loop that a test can keep busy: `hold` parks the loop until `release` (or ten seconds, so
// that a mirror that waited for the loop fails the test instead of hanging it). Declared after the
// notifiers it serves, so that it stops before they go.
class BusyLoop {
 public:
  BusyLoop() { loop.start(); }
  ~BusyLoop() {
    release();
    loop.stop();
  }

  void hold() {
    loop.post([this, gate = _gate.get_future().share()] {
      gate.wait_for(std::chrono::seconds(10));
      busyEnded = true;
    });
  }
  void release() {
    if (!_released.exchange(true)) _gate.set_value();
  }

  CoreLoop loop;
  std::atomic<bool> busyEnded{false};

 private:
  std::promise<void> _gate;
  std::atomic<bool> _released{false};
};

TEST(StateMirror, a_busy_core_loop_never_delays_opening_a_page) {
  Notifier<int> notifier{0};
  BusyLoop busy;
  busy.loop.callSync([&] { notifier.setState(5); });
  busy.hold();
  busy.loop.post([&] { notifier.setState(6); });  // published while the mirror is not yet subscribed

  StateMirror<int> mirror(busy.loop, notifier);
  EXPECT_FALSE(busy.busyEnded) << "the mirror was made without waiting for the core loop";
  EXPECT_EQ(*mirror.state(), 5) << "it starts from the last published state";

  std::vector<int> seen;
  QObject::connect(&mirror, &StateMirrorBase::changed, [&] { seen.push_back(*mirror.state()); });
  busy.loop.post([&] { notifier.setState(7); });
  busy.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == 7; }, 10000));
  EXPECT_EQ(seen, (std::vector<int>{6, 7})) << "no change between snapshot and subscription is missed";
}

TEST(StateMirror, a_mirror_whose_snapshot_is_current_announces_no_change) {
  Notifier<int> notifier{3};
  BusyLoop busy;
  StateMirror<int> mirror(busy.loop, notifier);
  int changes = 0;
  QObject::connect(&mirror, &StateMirrorBase::changed, [&] { ++changes; });
  busy.loop.callSync([] {});  // the subscription is made and its first state on its way
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(*mirror.state(), 3);
}

TEST(StateMirror, a_page_closed_before_the_core_loop_got_to_its_mirror_is_never_updated) {
  Notifier<int> notifier{0};
  BusyLoop busy;
  busy.hold();
  { StateMirror<int> closed(busy.loop, notifier); }
  busy.release();
  busy.loop.callSync([&] { notifier.setState(1); });
  QCoreApplication::processEvents();  // a delivery to the destroyed mirror would crash here
  EXPECT_EQ(*notifier.published(), 1);
}

TEST(StateMirror, a_mirror_of_the_newest_state_wakes_the_window_once_for_a_burst_and_misses_no_later_change) {
  Notifier<int> notifier{0};
  BusyLoop busy;
  StateMirror<int> mirror(busy.loop, notifier, Delivery::latest);
  std::vector<int> seen;
  QObject::connect(&mirror, &StateMirrorBase::changed, [&] { seen.push_back(*mirror.state()); });
  // A burst in one turn of the core loop, while the GUI thread takes none of it.
  busy.loop.callSync([&] {
    for (int i = 1; i <= 100; ++i) notifier.setState(i);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, std::vector<int>{100}) << "one wake-up, with the newest state";

  busy.loop.callSync([&] { notifier.setState(101); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.back() == 101; }, 10000));
  EXPECT_EQ(seen, (std::vector<int>{100, 101}));
}

TEST(StateMirror, a_mirror_of_the_newest_state_takes_a_steady_stream_at_its_own_pace_and_ends_on_the_last) {
  Notifier<int> notifier{0};
  BusyLoop busy;
  StateMirror<int> mirror(busy.loop, notifier, Delivery::latest);
  std::vector<int> seen;
  QObject::connect(&mirror, &StateMirrorBase::changed, [&] { seen.push_back(*mirror.state()); });
  // One change every 2 ms on the core loop, as files of a transfer come in, while the window is free
  // to take each at once.
  constexpr int changes = 60;
  std::atomic<bool> done{false};
  std::thread publisher([&] {
    for (int i = 1; i <= changes; ++i) {
      busy.loop.callSync([&] { notifier.setState(i); });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done && !seen.empty() && seen.back() == changes; }, 10000));
  publisher.join();
  EXPECT_LT(seen.size(), static_cast<std::size_t>(changes / 2)) << "the window was woken per change";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
}  // namespace kestrow
