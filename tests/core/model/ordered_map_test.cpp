/*
 * Tests OrderedMap, which keeps keys in insertion order and whose copies stay unchanged while the
 * original goes on changing. Parameterized sizes exercise insertion, assignment through find,
 * replacement, erasure and lookups. Each map and snapshot is compared against a vector of the
 * entries expected, in order. A last test checks that equality ignores order.
 */
#include "core/model/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrow {
namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// Copies the pairs in the map's iteration order, for comparison with expected entries.
Entries entriesOf(const OrderedMap<int>& map) {
  return Entries(map.begin(), map.end());
}

std::string key(int i) {
  return "file-" + std::to_string(i);
}

// Sizes around the points where the tree gains a level (32, 1024) and the index doubles.
class OrderedMapSizes : public ::testing::TestWithParam<int> {};

TEST_P(OrderedMapSizes, snapshots_keep_their_values_while_the_map_goes_on_changing) {
  const int size = GetParam();
  OrderedMap<int> map;
  std::vector<std::pair<OrderedMap<int>, Entries>> snapshots;
  Entries expected;
  for (int i = 0; i < size; ++i) {
    map.insertOrAssign(key(i), i);
    expected.emplace_back(key(i), i);
    // Every 97th insert, starting with the first, saves a copy of the map with what it held then.
    if (i % 97 == 0) snapshots.emplace_back(map, expected);
  }
  // Every file changes once, as a session's files do while they arrive, with a snapshot in between.
  for (int i = 0; i < size; ++i) {
    *map.find(key(i)) = -i;
    expected[static_cast<std::size_t>(i)].second = -i;
    if (i % 89 == 0) snapshots.emplace_back(map, expected);
  }
  map.insertOrAssign(key(size / 2), 7);  // replacing keeps the position
  expected[static_cast<std::size_t>(size / 2)].second = 7;

  EXPECT_EQ(entriesOf(map), expected);
  for (const auto& [snapshot, seen] : snapshots) EXPECT_EQ(entriesOf(snapshot), seen);
  for (int i = 0; i < size; ++i) EXPECT_EQ(map.at(key(i)), expected[static_cast<std::size_t>(i)].second);
  EXPECT_FALSE(map.contains("missing"));
  EXPECT_THROW(static_cast<void>(map.at("missing")), std::out_of_range);
}

TEST_P(OrderedMapSizes, erasing_keeps_the_order_of_the_rest_and_leaves_copies_alone) {
  const int size = GetParam();
  OrderedMap<int> map;
  for (int i = 0; i < size; ++i) map.insertOrAssign(key(i), i);
  const OrderedMap<int> before = map;

  EXPECT_TRUE(map.erase(key(0)));
  // With size 1 the first erase already removed the only key, so this one may return false.
  EXPECT_TRUE(map.erase(key(size - 1)) || size == 1);
  EXPECT_FALSE(map.erase(key(0)));
  map.insertOrAssign(key(0), 100);  // comes back at the end

  Entries expected;
  // Keys 1 to size-2 stay in order, followed by the re-inserted key 0.
  for (int i = 1; i < size - 1; ++i) expected.emplace_back(key(i), i);
  expected.emplace_back(key(0), 100);
  EXPECT_EQ(entriesOf(map), expected);
  // The copy taken before erasing still holds every entry.
  EXPECT_EQ(before.size(), static_cast<std::size_t>(size));
  EXPECT_EQ(before.at(key(0)), 0);
}

INSTANTIATE_TEST_SUITE_P(AroundLevels, OrderedMapSizes, ::testing::Values(1, 33, 1025, 5000));

TEST(OrderedMap, equality_ignores_order_and_copies_compare_equal_until_one_changes) {
  const OrderedMap<int> ab{{"a", 1}, {"b", 2}};
  const OrderedMap<int> ba{{"b", 2}, {"a", 1}};
  EXPECT_EQ(ab, ba);
  OrderedMap<int> copy = ab;
  EXPECT_EQ(copy, ab);
  *copy.find("a") = 3;
  EXPECT_NE(copy, ab);
  EXPECT_EQ(ab.at("a"), 1);
  // A map holding only part of the entries is not equal.
  EXPECT_NE(ab, (OrderedMap<int>{{"a", 1}}));
}

}  // namespace
}  // namespace kestrow
