#include "core/runtime/notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

struct Counter {
  int value = 0;
  std::string label;
  bool operator==(const Counter&) const = default;
};

struct Increment {
  int by;
  Counter reduce(const Counter& state) const {
    auto next = state;
    next.value += by;
    return next;
  }
};

TEST(Notifier, replaces_state_whole_and_notifies_each_subscriber_once) {
  Notifier<Counter> notifier(Counter{1, "a"});
  auto before = notifier.state();
  std::vector<int> first, second;
  auto s1 = notifier.subscribe([&](const auto& s) { first.push_back(s->value); });
  auto s2 = notifier.subscribe([&](const auto& s) { second.push_back(s->value); });

  notifier.update([](Counter& c) { c.value = 2; });

  EXPECT_EQ(first, std::vector<int>{2});
  EXPECT_EQ(second, std::vector<int>{2});
  EXPECT_EQ(before->value, 1) << "a published state must never change afterwards";
  EXPECT_NE(before.get(), notifier.state().get());
  EXPECT_EQ(notifier.state()->label, "a");
}

TEST(Notifier, cancelled_subscriber_hears_nothing_even_when_cancelled_during_notification) {
  Notifier<Counter> notifier;
  int heard = 0;
  Subscription second;
  auto first = notifier.subscribe([&](const auto&) { second.reset(); });
  second = notifier.subscribe([&](const auto&) { ++heard; });
  notifier.setState(Counter{5, ""});
  notifier.setState(Counter{6, ""});
  EXPECT_EQ(heard, 0);
}

TEST(Notifier, subscriber_added_during_notification_hears_only_later_states) {
  Notifier<Counter> notifier;
  std::vector<int> late;
  Subscription added;
  bool subscribed = false;
  auto first = notifier.subscribe([&](const auto&) {
    if (std::exchange(subscribed, true)) return;
    added = notifier.subscribe([&](const auto& s) { late.push_back(s->value); });
  });
  notifier.setState(Counter{5, ""});
  notifier.setState(Counter{6, ""});
  EXPECT_EQ(late, std::vector<int>{6});
}

TEST(Notifier, redux_dispatch_runs_the_action_reducer) {
  ReduxNotifier<Counter> notifier;
  notifier.dispatch(Increment{3});
  notifier.dispatch(Increment{4});
  EXPECT_EQ(notifier.state()->value, 7);
}

}  // namespace
}  // namespace kestrow
