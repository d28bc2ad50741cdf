/*
 * Checks salvageObjectMembers on object text that may be damaged or cut off. For each case it
 * compares the whole members recovered, the keys named as lost, and the flag saying the text ended
 * before the object closed.
 */
#include "core/persistence/json_member_salvage.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// One input text with the members, lost keys and cut-off flag that the salvage must report for it.
struct Case {
  std::string name;
  std::string text;
  Json members;
  std::vector<std::string> lost;
  bool cutOff;
};

TEST(JsonMemberSalvage, keeps_every_whole_member_and_names_the_ones_it_lost) {
  // Arrays nested 100 levels deep; the case using it expects member a to be lost while b, after
  // it, is kept.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Braces and escaped quotes inside strings must not end a member. A key cut off mid-name is not
  // reported as lost, while a cut value is. Text that is not an object, or is empty, counts as cut
  // off and yields no members.
  const std::vector<Case> cases{
      {"whole",
       R"({"a": 1, "b": {"c": [1, "}"]}})",
       Json::parse(R"({"a": 1, "b": {"c": [1, "}"]}})"),
       {},
       false},
      {"cut in a value", R"({"a": 1, "b": "tex)", Json{{"a", 1}}, {"b"}, true},
      {"cut in a key", R"({"a": 1, "b)", Json{{"a", 1}}, {}, true},
      {"cut after a comma", R"({"a": [1, 2], )", Json{{"a", {1, 2}}}, {}, true},
      {"a damaged value in between",
       R"({"a": 1, "b": tru, "c": "x"})",
       Json{{"a", 1}, {"c", "x"}},
       {"b"},
       false},
      {"a value past the depth limit", "{\"a\": " + deep + ", \"b\": 2}", Json{{"b", 2}}, {"a"}, false},
      {"not an object", "[1, 2]", Json::object(), {}, true},
      {"empty", "", Json::object(), {}, true},
      {"escaped quotes", R"({"a\"b": "c\"}", "d": 1})", Json{{"a\"b", "c\"}"}, {"d", 1}}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto salvaged = salvageObjectMembers(c.text);
    EXPECT_EQ(salvaged.members, c.members);
    EXPECT_EQ(salvaged.lostKeys, c.lost);
    EXPECT_EQ(salvaged.cutOff, c.cutOff);
  }
}

}  // namespace
}  // namespace kestrow
