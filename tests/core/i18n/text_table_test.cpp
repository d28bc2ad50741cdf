/*
 * Checks TextTable and the TextTemplate helpers. TextTable parses a JSON translation file into
 * entries addressed by dotted paths. TextTemplate finds and fills {name} placeholders. The first
 * test shows how each JSON shape becomes an entry kind. The second test feeds malformed files and
 * requires a TextTableError whose message starts with the file name and contains the reason.
 */
#include "core/i18n/text_table.h"

#include <gtest/gtest.h>

#include "core/i18n/text_template.h"

namespace kestrow {
namespace {

TEST(TextTable, entries_are_read_by_their_json_shape) {
  const auto table = TextTable::parse(R"({
    "appName": "Kestrow",
    "settingsTab": {"other": {"title": "Other"}, "network": {"other": "x", "server": "y"}},
    "receivePage": {"subTitle": {"one": "a file", "other": "{count} files"}},
    "tray": {"open": "@:general.open"},
    "aliasGenerator": {"fruits": ["Rose", "Lily"]}
  })",
                                      "test");
  EXPECT_EQ(table.find("appName")->text, "Kestrow");
  // A section named like a plural form is still a section.
  EXPECT_EQ(table.find("settingsTab.other.title")->text, "Other");
  EXPECT_EQ(table.find("settingsTab.network.other")->text, "x");
  // subTitle holds only form names (one, other) and reads as one plural entry, while
  // settingsTab.network, which also has an other key, stays a section.
  EXPECT_EQ(table.find("receivePage.subTitle")->kind, TextEntry::Kind::plural);
  EXPECT_EQ(table.find("receivePage.subTitle")->forms().other, "{count} files");
  EXPECT_EQ(table.find("receivePage.subTitle")->forms().zero, std::nullopt);
  // A string starting with @: becomes a link whose text is the target path without the prefix.
  EXPECT_EQ(table.find("tray.open")->kind, TextEntry::Kind::link);
  EXPECT_EQ(table.find("tray.open")->text, "general.open");
  EXPECT_EQ(table.find("aliasGenerator.fruits")->list, (std::vector<std::string>{"Rose", "Lily"}));
  // Only leaves are entries: a section path finds nothing and is answered by definesSection
  // instead.
  EXPECT_EQ(table.find("settingsTab"), nullptr);
  EXPECT_TRUE(table.definesSection("settingsTab.other"));
  // Keys follow the file's order; sorted, aliasGenerator.fruits would come before appName.
  EXPECT_EQ(table.keys().front(), "appName");
}

TEST(TextTable, a_broken_file_is_refused_with_the_reason) {
  const std::vector<std::pair<std::string, std::string_view>> cases{
      {"[]", "must be a JSON object"},
      {"{\"a\": 1}", "a: expected a text"},
      {"{\"a\": null}", "a: expected a text"},
      {"{\"a\": {\"b c\": \"x\"}}", "bad key name"},
      {"{\"a\": [\"x\", 2]}", "a list holds texts only"},
      {"{\"a\": \"@:\"}", "bad link target"},
      {"{\"a\": \"@:b..c\"}", "bad link target"},
      {"{\"a\": ", "parse"},
      {std::string(40, '[') + std::string(40, ']'), "too deep"},
      {"{\"a\": \"" + std::string(TextTable::kMaxTextBytes + 1, 'x') + "\"}", "text too long"},
      {std::string(TextTable::kMaxFileBytes + 1, ' '), "too large"},
  };
  for (const auto& [json, reason] : cases) {
    try {
      TextTable::parse(json, "fr.json");
      ADD_FAILURE() << "accepted: " << json.substr(0, 40);
    } catch (const TextTableError& error) {
      const std::string what = error.what();
      EXPECT_TRUE(what.starts_with("fr.json: ")) << what;
      EXPECT_NE(what.find(reason), std::string::npos) << what;
    }
  }
}

TEST(TextTemplate, placeholders_are_named_and_other_braces_are_text) {
  EXPECT_EQ(TextTemplate::placeholders("{a} and {b_2} {} {1x} { c} {d"),
            (std::vector<std::string>{"a", "b_2"}));
  // Each {a} is replaced wherever it occurs and numbers are printed, giving 121; {} and {c}, which
  // has no argument, stay as written.
  EXPECT_EQ(TextTemplate::fill("{a}{b}{a} {} {c}", {{"a", "1"}, {"b", 2}}), "121 {} {c}");
  EXPECT_EQ(TextTemplate::fill("", std::vector<TextArg>{}), "");
}

}  // namespace
}  // namespace kestrow
