/*
 * Checks PathSet, a set of paths stored as raw byte strings. insert returns whether the path was
 * new, count and contains look a path up, and size counts the distinct paths. Paths are matched
 * byte for byte with no normalising, so a trailing slash or a prefix makes a different path, and
 * the empty path is held like any other. A path that contains a NUL byte is refused. The last test
 * adds enough paths for the internal storage to grow several times.
 */
#include "path_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(PathSet, holds_each_path_once_and_tells_which_it_holds) {
  struct Case {
    const char* name;
    std::vector<std::string> inserted;
    std::vector<std::string> held;
    std::vector<std::string> notHeld;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}, {"/a", ""}},
      {"one path given twice",
       {"/tmp/a b.txt", "/tmp/a b.txt"},
       {"/tmp/a b.txt"},
       {"/tmp/a", "/tmp/a b.txt/"}},
      {"a path and its prefixes are different paths",
       {"/a/b/c", "/a/b", "/a"},
       {"/a", "/a/b", "/a/b/c"},
       {"/a/"}},
      {"an empty path is a path of its own", {"", "/x"}, {"", "/x"}, {"/"}},
      {"non-ASCII bytes",
       {"/home/\xc3\xa9t\xc3\xa9/\xe6\x96\x87.txt"},
       {"/home/\xc3\xa9t\xc3\xa9/\xe6\x96\x87.txt"},
       {"/home/\xc3\xa9t\xc3\xa9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PathSet set;
    for (const auto& path : c.inserted) set.insert(path);
    // Duplicates do not count, so size must equal the number of distinct paths inserted.
    EXPECT_EQ(set.size(), std::set<std::string>(c.inserted.begin(), c.inserted.end()).size());
    for (const auto& path : c.held) EXPECT_EQ(set.count(path), 1u) << path;
    for (const auto& path : c.notHeld) EXPECT_FALSE(set.contains(path)) << path;
  }
}

TEST(PathSet, a_path_holding_a_nul_is_neither_kept_nor_found) {
  PathSet set;
  // The length is given as 4 so that the string keeps its NUL byte and the "b" after it.
  const std::string withNul("/a\0b", 4);
  // insert returns false for the NUL path; a later lookup of it must not find "/a" instead.
  EXPECT_FALSE(set.insert(withNul));
  EXPECT_TRUE(set.insert("/a"));
  EXPECT_FALSE(set.contains(withNul));
  EXPECT_EQ(set.size(), 1u);
}

// Many paths in many folders, long ones among them, make the tables and the text buffer grow several
// times; every path stays found and a second insert of each adds nothing.
TEST(PathSet, keeps_every_path_across_growth) {
  PathSet set;
  std::vector<std::string> paths;
  for (int i = 0; i < 20000; ++i) {
    // The paths spread over 2003 folders, and their names get between 0 and 299 "x" characters.
    // Each name ends in i, so all 20000 paths are distinct.
    paths.push_back("/data/folder " + std::to_string(i % 2003) + "/" +
                    std::string(static_cast<std::size_t>(i % 300), 'x') + std::to_string(i) + ".bin");
  }
  for (const auto& path : paths) EXPECT_TRUE(set.insert(path)) << path;
  for (const auto& path : paths) EXPECT_FALSE(set.insert(path)) << path;
  EXPECT_EQ(set.size(), paths.size());
  for (const auto& path : paths) ASSERT_TRUE(set.contains(path)) << path;
  // This is a prefix of the held "/data/folder 1/x1.bin" (i is 1, so one x), yet it was never
  // inserted and must not be found.
  EXPECT_FALSE(set.contains("/data/folder 1/x"));
}

}  // namespace
}  // namespace kestrow
