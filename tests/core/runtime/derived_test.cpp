#include "core/runtime/derived.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

struct Badge {
  std::string text;
  bool visible = false;
  bool operator==(const Badge&) const = default;
};

// A badge from an unread count and a "badges on" setting: two sources, one screen state.
struct BadgeFixture {
  Notifier<int> unread{0};
  Notifier<bool> badgesOn{true};
  Derived<Badge> badge{[](int count, bool on) {
                         return Badge{std::to_string(count), on && count > 0};
                       },
                       unread, badgesOn};
  std::vector<Badge> heard;
  Subscription listening = badge.subscribe([this](const auto& s) { heard.push_back(*s); });
};

TEST(Derived, starts_from_the_sources_and_follows_each_of_them) {
  BadgeFixture f;
  EXPECT_EQ(*f.badge.state(), (Badge{"0", false}));

  f.unread.setState(3);
  f.badgesOn.setState(false);
  f.badgesOn.setState(true);

  EXPECT_EQ(f.heard, (std::vector<Badge>{{"3", true}, {"3", false}, {"3", true}}));
  EXPECT_EQ(*f.badge.published(), (Badge{"3", true}));
}

TEST(Derived, a_source_change_that_leaves_the_result_equal_publishes_nothing) {
  BadgeFixture f;
  f.badgesOn.setState(false);  // 0 unread: hidden either way
  f.unread.setState(0);        // same count, a new state object
  EXPECT_TRUE(f.heard.empty());
  const auto before = f.badge.state();
  f.unread.setState(2);  // the text differs, so this one is heard
  ASSERT_EQ(f.heard.size(), 1u);
  EXPECT_NE(f.badge.state(), before);
  EXPECT_EQ(f.heard.back(), (Badge{"2", false}));
}

TEST(Derived, a_derived_state_gone_before_its_sources_leaves_them_working) {
  Notifier<int> source{1};
  {
    Derived<int> doubled([](int v) { return v * 2; }, source);
    source.setState(2);
    EXPECT_EQ(*doubled.state(), 4);
  }
  source.setState(3);  // would call into the destroyed derived state if it were still subscribed
  EXPECT_EQ(*source.state(), 3);
}

}  // namespace
}  // namespace kestrow
