/*
 * Checks that createBookmarkForFile and SecurityScopedResourceManager::startAccessing work as a
 * pair. A bookmark made from any spelling of a path resolves to the canonical path of the file it
 * names, following links. A bookmark stops resolving once the file is deleted or replaced, and
 * bytes that were not made by createBookmarkForFile never resolve. A file that still resolves but
 * can no longer be read is refused. Every failure is reported only as a line on standard output,
 * so the helper below captures that output together with the result.
 */
#include "file_bookmark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::TempDir;

// Resolves and returns the path (or none) with what was written to standard output.
std::pair<std::optional<std::string>, std::string> resolve(const BookmarkData& bookmark) {
  ::testing::internal::CaptureStdout();
  auto path = SecurityScopedResourceManager::shared().startAccessing(bookmark);
  return {path, ::testing::internal::GetCapturedStdout()};
}

TEST(FileBookmark, two_bookmarks_of_one_file_both_resolve_to_one_open_resource) {
  TempDir dir;
  testing::writeFile(dir / "a b.txt", "x");
  testing::writeFile(dir / "target.txt", "y");
  std::filesystem::create_symlink(dir / "target.txt", dir / "link.txt");

  const auto first = createBookmarkForFile((dir / "a b.txt").string());
  // This path goes through a folder "sub" that was never created, yet the bookmark must still be
  // made and must resolve to the same canonical path as the first one.
  const auto second = createBookmarkForFile((dir / "sub/../a b.txt").string());
  ASSERT_TRUE(first && second);
  const auto canonical = std::filesystem::canonical(dir / "a b.txt").string();
  EXPECT_EQ(resolve(*first).first, canonical);
  EXPECT_EQ(resolve(*second).first, canonical);
  // Two bookmarks of one file share a single entry in openResources, keyed by the canonical path.
  EXPECT_EQ(SecurityScopedResourceManager::shared().openResources().count(canonical), 1u);

  // A bookmark made through a link stands for the file it points to; so does a folder's.
  const auto viaLink = createBookmarkForFile((dir / "link.txt").string());
  ASSERT_TRUE(viaLink);
  EXPECT_EQ(resolve(*viaLink).first, std::filesystem::canonical(dir / "target.txt").string());
  const auto folder = createBookmarkForFile(dir.path().string());
  ASSERT_TRUE(folder);
  // Writing into the folder after the bookmark was made must not stop the folder's bookmark from
  // resolving.
  testing::writeFile(dir / "new.txt", "a file added to the folder keeps it the same folder");
  EXPECT_EQ(resolve(*folder).first, std::filesystem::canonical(dir.path()).string());
}

TEST(FileBookmark, a_file_deleted_or_replaced_since_the_bookmark_does_not_resolve) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> change;
  };
  const std::vector<Case> cases = {
      {"deleted", [](const TempDir& d) { std::filesystem::remove(d / "f.txt"); }},
      {"replaced by another file",
       [](const TempDir& d) {
         testing::writeFile(d / "other.txt", "other");
         std::filesystem::rename(d / "other.txt", d / "f.txt");
       }},
      {"replaced by a symlink to the same file",
       [](const TempDir& d) {
         std::filesystem::rename(d / "f.txt", d / "moved.txt");
         std::filesystem::create_symlink(d / "moved.txt", d / "f.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing::writeFile(dir / "f.txt", "content");
    const auto bookmark = createBookmarkForFile((dir / "f.txt").string());
    ASSERT_TRUE(bookmark);
    c.change(dir);
    const auto [path, out] = resolve(*bookmark);
    EXPECT_FALSE(path);
    // rfind with a start position of 0 only matches at the front, so this checks that the output
    // begins with the failure message.
    EXPECT_EQ(out.rfind("Failed to resolve security-scoped bookmark: ", 0), 0u) << out;
  }
}

TEST(FileBookmark, missing_files_get_no_bookmark_and_foreign_bytes_never_resolve) {
  TempDir dir;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(createBookmarkForFile((dir / "missing.txt").string()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Failed to create security-scoped bookmark for file://" + (dir / "missing.txt").string() +
                ": No such file or directory\n");

  // Empty bytes, cut-off JSON, JSON of the wrong shape, a relative path, a version other than 1
  // and a device field of the wrong type must all fail to resolve.
  for (const std::string bytes :
       {"", "{", "[]", R"({"version":1,"path":"relative","device":0,"inode":0,"modified":0})",
        R"({"version":2,"path":"/","device":0,"inode":0,"modified":0})",
        R"({"version":1,"path":"/","device":"x"})"}) {
    const auto [path, out] = resolve(BookmarkData(bytes.begin(), bytes.end()));
    EXPECT_FALSE(path) << bytes;
    EXPECT_EQ(out.rfind("Failed to resolve security-scoped bookmark: ", 0), 0u) << out;
  }
}

TEST(FileBookmark, an_unreadable_file_resolves_but_access_is_refused) {
  // root can read a file even with no permissions, so the refusal checked here cannot happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  testing::writeFile(dir / "secret.txt", "x");
  const auto bookmark = createBookmarkForFile((dir / "secret.txt").string());
  ASSERT_TRUE(bookmark);
  // The permissions are taken away only after the bookmark is made. Resolving still finds the
  // file, but starting access fails with a different message than a failed resolve.
  std::filesystem::permissions(dir / "secret.txt", std::filesystem::perms::none);
  const auto [path, out] = resolve(*bookmark);
  EXPECT_FALSE(path);
  EXPECT_EQ(out, "Failed to start accessing security-scoped resource: file://" +
                     std::filesystem::canonical(dir / "secret.txt").string() + "\n");
}

}  // namespace
}  // namespace kestrow
