/*
 * Checks GroupDefaults, a store of typed keys kept in one JSON file named after its suite inside a
 * folder. Values must survive a new store over the same folder. A value of the wrong type reads as
 * the key's default. Observers are told of writes to their own key until their token is dropped.
 * Two stores over one file can append without losing each other's items, and reload reports the
 * other store's changes. A file that cannot be parsed is moved aside and the store starts empty.
 */
#include "group_defaults.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::TempDir;

const DefaultsKey<TextList> texts{"pendingStrings", {}};
const DefaultsKey<ByteList> blobs{"pendingFiles", {}};
// Never written in this test, so reading it must return its default, "fallback".
const DefaultsKey<TextList> withDefault{"other", {"fallback"}};

TEST(GroupDefaults, values_survive_a_restart_and_unset_or_foreign_values_read_as_the_default) {
  TempDir dir;
  {
    GroupDefaults store(dir.path(), "suite");
    store.write(texts, {"a", "b"});
    // The byte lists include the values 0 and 255 and an empty entry, so the base64 round trip has
    // to keep all of them.
    store.write(blobs, {{0, 255, 1, 2}, {}, {7}});
  }
  GroupDefaults restarted(dir.path(), "suite");
  EXPECT_EQ(restarted.read(texts), (TextList{"a", "b"}));
  EXPECT_EQ(restarted.read(blobs), (ByteList{{0, 255, 1, 2}, {}, {7}}));
  EXPECT_EQ(restarted.read(withDefault), TextList{"fallback"});

  // A value of another type (or bytes that are not base64) is never handed out as if it were ours.
  testing::writeFile(dir / "suite.json", R"({"pendingStrings": [1, 2], "pendingFiles": ["@@@@"]})");
  EXPECT_EQ(restarted.read(texts), TextList{});
  EXPECT_EQ(restarted.read(blobs), ByteList{});
}

TEST(GroupDefaults, observing_with_initial_runs_at_once_then_after_every_write_until_the_token_goes) {
  TempDir dir;
  GroupDefaults store(dir.path(), "suite");
  store.write(texts, {"queued"});
  std::vector<TextList> seen;
  auto token =
      store.observe(texts.name, GroupDefaults::Observe::initial, [&] { seen.push_back(store.read(texts)); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], TextList{"queued"});

  store.update<TextList>(texts, [](TextList& l) { l.push_back("more"); });
  // update and write both count as writes; writing an empty list is still reported.
  store.write(texts, {});
  store.write(blobs, {{1}});  // another key: not reported
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], (TextList{"queued", "more"}));
  EXPECT_EQ(seen[2], TextList{});

  auto changesOnly =
      store.observe(texts.name, GroupDefaults::Observe::changesOnly, [&] { seen.push_back({"x"}); });
  EXPECT_EQ(seen.size(), 3u);
  // Dropping the token removes the first observer, so after this only the changesOnly observer is
  // called.
  token.reset();
  store.write(texts, {"late"});
  EXPECT_EQ(seen.size(), 4u);  // only the second observation heard it

  // A handler that throws on its first run passes the error on and leaves no observer behind.
  EXPECT_THROW(
      store.observe(texts.name, GroupDefaults::Observe::initial, [] { throw std::runtime_error("x"); }),
      std::runtime_error);
  // seen grows by one, from the changesOnly observer alone, which shows the throwing handler was
  // never kept.
  store.write(texts, {"after"});
  EXPECT_EQ(seen.size(), 5u);
}

TEST(GroupDefaults, two_processes_appending_lose_nothing_and_reload_reports_the_other_ones_changes) {
  TempDir dir;
  GroupDefaults running(dir.path(), "suite");
  GroupDefaults secondStart(dir.path(), "suite");
  int reported = 0;
  auto token = running.observe(texts.name, GroupDefaults::Observe::changesOnly, [&] { ++reported; });

  // Each update reads the file, changes the list and writes it back. The three appends from two
  // stores therefore end up as one, two, three, with none lost.
  running.update<TextList>(texts, [](TextList& l) { l.push_back("one"); });
  secondStart.update<TextList>(texts, [](TextList& l) { l.push_back("two"); });
  running.update<TextList>(texts, [](TextList& l) { l.push_back("three"); });
  EXPECT_EQ(secondStart.read(texts), (TextList{"one", "two", "three"}));
  // The append made by secondStart is not reported to running's observer until running calls
  // reload.
  EXPECT_EQ(reported, 2);  // its own two writes

  secondStart.update<TextList>(texts, [](TextList& l) { l.push_back("four"); });
  running.reload();
  EXPECT_EQ(reported, 3);
  // A reload that finds nothing changed must not call the observer again.
  running.reload();  // nothing new
  EXPECT_EQ(reported, 3);
}

TEST(GroupDefaults, a_damaged_file_is_kept_aside_and_the_store_starts_empty) {
  // The damaged inputs are text that is not JSON, a top-level array instead of an object, and 100
  // unclosed brackets nested inside one another.
  for (const std::string& damaged : std::vector<std::string>{"{not json", "[1, 2]", std::string(100, '[')}) {
    SCOPED_TRACE(damaged.substr(0, 10));
    TempDir dir;
    testing::writeFile(dir / "suite.json", damaged);
    GroupDefaults store(dir.path(), "suite");
    EXPECT_EQ(store.read(texts), TextList{});
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      // Only files whose names start with "suite.json.corrupt-" count; exactly one must exist,
      // holding the damaged bytes unchanged.
      if (entry.path().filename().string().starts_with("suite.json.corrupt-")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testing::readFile(aside[0]), damaged);
    store.write(texts, {"fresh"});
    // A new store over the same folder reads the fresh value back, so the damaged file is not in
    // the way any more.
    EXPECT_EQ(GroupDefaults(dir.path(), "suite").read(texts), TextList{"fresh"});
  }
}

}  // namespace
}  // namespace kestrow
