/*
 * Tests FileSaver, which turns an offered name into a target path under a destination and writes a
 * stream there. It also tests the path helpers used for numbered copies, file types and name cuts.
 * The fixture starts a CoreLoop, a two-thread FileIoPool and a fake clock. prepare() runs
 * digestFilePathAndPrepareDirectory on the loop, and receive() follows it with a saveFile of
 * pattern bytes. Targets come either prepared, with their folders made up front, or from
 * deferredTarget, which makes them at the first write. The tests cover name cleaning, collisions,
 * links, partial files and their sweep, progress timing, and the release of held folder
 * descriptors.
 */
#include "core/net/files/file_saver.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/net/files/file_path_string_ext.h"
#include "core/runtime/clock_timer.h"
#include "receive_test_support.h"

namespace kestrow {
namespace {

using namespace receivetest;

class FileSaverTest : public ::testing::Test {
 protected:
  // The loop must be running before any runOn call, and TearDown stops it before the members are
  // destroyed.
  void SetUp() override { loop.start(); }
  void TearDown() override { loop.stop(); }

  SaveTarget prepare(const std::string& name, const fs::path& destination) {
    return runOn(loop, saver.digestFilePathAndPrepareDirectory({}, name, destination.string()));
  }
  // Prepares and saves `size` pattern bytes under the offered name; returns the final path.
  std::string receive(const std::string& name, std::size_t size = 10) {
    auto target = prepare(name, dir.path());
    PatternStream stream(size);
    return runOn(loop, saver.saveFile(target, stream, nullptr)).path;
  }

  CoreLoop loop;
  // Two threads take the writes that move off the loop after a slow one.
  FileIoPool pool{2};
  FakeClock clock;
  // Built from pool and clock, which are declared above it and so exist first.
  FileSaver saver{pool, clock};
  TempDir dir;
};

TEST(FilePathStringExtTest, numbered_names_replace_an_old_number_and_lower_case_the_extension) {
  // An existing -N suffix is replaced, not extended, so report-7.pdf becomes report-2.pdf. Only
  // the last dot starts the extension, so archive.tar.gz is numbered before .gz. a-b.txt keeps its
  // hyphen because b is not a number.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"photo.JPG", "photo-2.jpg"}, {"report-7.pdf", "report-2.pdf"}, {"archive.tar.gz", "archive.tar-2.gz"},
      {"README", "README-2"},       {".profile", "-2.profile"},       {"a-b.txt", "a-b-2.txt"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(FilePathStringExt::withCount(name, 2), expected) << name;
  EXPECT_EQ(FilePathStringExt::withCount("photo.JPG", 3), "photo-3.jpg");
}

TEST(FilePathStringExtTest, file_types_follow_the_lower_cased_extension) {
  EXPECT_EQ(FilePathStringExt::guessFileType("a/b/Photo.JPEG"), FileType::image);
  // mp3 maps to other, so only some extensions have their own type.
  EXPECT_EQ(FilePathStringExt::guessFileType("song.mp3"), FileType::other);
  EXPECT_EQ(FilePathStringExt::guessFileType("notes.txt"), FileType::text);
  EXPECT_EQ(FilePathStringExt::guessFileType("README"), FileType::other);
  EXPECT_EQ(FilePathStringExt::fileName("C:\\x\\y.doc"), "y.doc");
  // Backslashes count as separators and come back as forward slashes.
  EXPECT_EQ(FilePathStringExt::parentPath("a\\b/c"), "a/b");
  EXPECT_EQ(getCleanPath("/home/u/a.txt"), "/home/u/a.txt");
  // The percent-encoded raw path inside a content URI is decoded to a plain file path.
  EXPECT_EQ(getCleanPath("content://x/document/raw%3A%2Fsd%2Fa.txt"), "/sd/a.txt");
}

TEST(FileSaverNamesTest, a_name_that_is_not_utf8_is_never_cut_to_a_special_name) {
  const std::string tail(300, '\x80');  // continuation bytes without a lead byte
  // Each cut keeps 255 bytes, so leading dots are always followed by other bytes and never stand
  // alone as . or .. or an empty name. With valid UTF-8, 254 a's plus a two-byte character make
  // 256 bytes; the character would be split, so the cut falls at 254.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {tail, std::string(255, '\x80')},
      {"." + tail, "." + std::string(254, '\x80')},
      {".." + tail, ".." + std::string(253, '\x80')},
      // A real character that would be split moves the cut before it.
      {std::string(254, 'a') + "\xC3\xA9", std::string(254, 'a')},
      {std::string(252, 'a') + "\xF0\x9F\x98\x80", std::string(252, 'a')},
  };
  for (const auto& [offered, expected] : cases) {
    const std::string legal = FileSaver::legalFileName(offered);
    EXPECT_EQ(legal, expected) << offered.size();
    EXPECT_LE(legal.size(), FileSaver::maxNameBytes);
    // Only the folder part comes back, cut the same way as a file name.
    EXPECT_EQ(FileSaver::folderSegments(offered + "/x", 32), (std::vector<std::string>{expected}))
        << offered.size();
  }
}

TEST_F(FileSaverTest, the_same_name_received_three_times_gets_numbered_copies) {
  receive("photo.JPG");
  receive("photo.JPG");
  receive("photo.JPG");
  // The first copy keeps the name as offered; the numbered copies lower-case the extension.
  EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"photo.JPG", "photo-2.jpg", "photo-3.jpg"}));
}

TEST_F(FileSaverTest, an_existing_numbered_name_is_never_overwritten) {
  writeFile(dir.path() / "report-2.pdf", "mine");
  // The offered name already ends in -2, and the numbering that replaces it skips the taken
  // report-2 and lands on report-3.
  EXPECT_EQ(fs::path(receive("report-2.pdf")).filename(), "report-3.pdf");
  EXPECT_EQ(readFile(dir.path() / "report-2.pdf"), "mine");
}

TEST_F(FileSaverTest, two_uploads_of_one_name_at_once_both_survive) {
  // Both targets are prepared before either writes, then saved in reverse order; whichever
  // finishes second must land under another name.
  auto first = prepare("same.bin", dir.path());
  auto second = prepare("same.bin", dir.path());
  PatternStream a(100), b(200);
  const std::string secondPath = runOn(loop, saver.saveFile(second, b, nullptr)).path;
  const std::string firstPath = runOn(loop, saver.saveFile(first, a, nullptr)).path;
  EXPECT_EQ(fs::file_size(firstPath), 100u);
  EXPECT_EQ(fs::file_size(secondPath), 200u);
  EXPECT_NE(firstPath, secondPath);
}

TEST_F(FileSaverTest, hostile_names_never_write_outside_the_destination) {
  const std::string longName = std::string(1000, 'x') + ".txt";
  std::string accented;  // 292 two-byte characters
  for (int i = 0; i < 292; ++i) accented += "\xC3\xA9";
  // Folder traversal parts are dropped, not resolved: a/../../b keeps a and b, and a leading slash
  // leaves a relative path. A name left empty becomes untitled, and NUL, tab and colon become
  // underscores. longName is cut to 251 x's plus the 4-byte .txt, 255 bytes in all. The accented
  // name keeps 250 bytes, 125 whole characters, since 251 would split one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"../x", "x"},
      {"/etc/x", "etc/x"},
      {"a/../../b", "a/b"},
      {std::string("n\0ul.txt", 8), "n_ul.txt"},
      {"tab\there:.txt", "tab_here_.txt"},
      {"../..", "untitled"},
      {"./.././", "untitled"},
      // Cut to fit, a name keeps its extension and every character whole.
      {longName, std::string(251, 'x') + ".txt"},
      {std::string(292, 'n') + ".txt", std::string(251, 'n') + ".txt"},
      {accented + ".txt", accented.substr(0, 250) + ".txt"},
      // Directional overrides and isolates would show the name turned around ("invoiceexe.pdf").
      {"invoice\xE2\x80\xAE"
       "fdp.exe",
       "invoice_fdp.exe"},
      {"a\xE2\x80\xAA"
       "b\xE2\x80\xAB"
       "c\xE2\x80\xAC"
       "d\xE2\x80\xAD"
       "e\xE2\x81\xA6"
       "f\xE2\x81\xA7"
       "g\xE2\x81\xA8"
       "h\xE2\x81\xA9"
       "i.txt",
       "a_b_c_d_e_f_g_h_i.txt"},
      {"\xE2\x81\xA7"
       "folder\xE2\x80\xAE/x.txt",
       "_folder_/x.txt"},
      // Not UTF-8: there is no character boundary to cut at, and the cut to 255 bytes must not leave
      // an empty name or a ".." folder.
      {std::string(300, '\x80'), std::string(255, '\x80')},
      {".." + std::string(300, '\x80') + "/x", ".." + std::string(253, '\x80') + "/x"},
  };
  // Each case gets its own destination, with an in folder that prepare must create, so leftovers
  // from one case cannot hide another.
  for (const auto& [offered, expected] : cases) {
    TempDir destination;
    const auto target = prepare(offered, destination.path() / "in");
    PatternStream stream(3);
    runOn(loop, saver.saveFile(target, stream, nullptr));
    EXPECT_EQ(listTree(destination.path()), (std::set<std::string>{"in/" + expected})) << offered;
  }
}

TEST_F(FileSaverTest, folders_nested_too_deep_are_refused) {
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "d/";
  // Forty folder levels are too many; the throw comes at prepare time, before any folder is made.
  EXPECT_THROW(prepare(deep + "x", dir.path()), std::runtime_error);
  EXPECT_TRUE(listTree(dir.path()).empty());
}

TEST_F(FileSaverTest, a_link_inside_the_destination_is_never_followed) {
  TempDir outside;
  fs::create_directory_symlink(outside.path(), dir.path() / "link");
  // A folder link inside the offered path makes prepare fail instead of writing through it.
  EXPECT_ANY_THROW(prepare("link/x.txt", dir.path()));
  // A file link under the offered name counts as taken, so the save goes to victim-2 and the
  // link's target is never created.
  fs::create_symlink(outside.path() / "victim.txt", dir.path() / "victim.txt");
  EXPECT_EQ(fs::path(receive("victim.txt")).filename(), "victim-2.txt");
  EXPECT_TRUE(listTree(outside.path()).empty());
}

TEST_F(FileSaverTest, a_stream_that_breaks_off_leaves_no_file_behind) {
  const auto target = prepare("big.bin", dir.path());
  // 5 MiB is offered, but the stream breaks after 3 MiB and 7 bytes; nothing of the partial file
  // may remain.
  PatternStream stream(5 * 1024 * 1024, 3 * 1024 * 1024 + 7);
  EXPECT_THROW(runOn(loop, saver.saveFile(target, stream, nullptr)), std::runtime_error);
  EXPECT_TRUE(listTree(dir.path()).empty());
}

TEST_F(FileSaverTest, a_25_mib_file_arrives_whole_in_its_folders) {
  const std::size_t size = 25 * 1024 * 1024 + 123;
  const auto target = prepare("a/b/c.bin", dir.path());
  PatternStream stream(size);
  const auto stats = runOn(loop, saver.saveFile(target, stream, nullptr));
  EXPECT_EQ(stats.bytes, size);
  EXPECT_EQ(stats.path, (dir.path() / "a/b/c.bin").string());
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing 25 MiB of bytes.
  EXPECT_TRUE(readFile(stats.path) == pattern(size));
  EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"a/b/c.bin"}));
}

// Writes run on the loop until one is slower than the limit; a limit below zero makes the first one
// slow, so everything after it goes through the file pool.
TEST_F(FileSaverTest, after_a_slow_write_the_pool_saves_whole_files_and_cleans_up_broken_ones) {
  FileSaverOptions options;
  options.inlineWriteLimit = std::chrono::milliseconds(-1);
  FileSaver pooled(pool, clock, options);
  // Twenty-five chunks plus a remainder, so the pooled path handles many writes and a short last
  // one.
  const std::size_t size = 25 * options.chunkSize + 123;
  const auto whole =
      runOn(loop, pooled.digestFilePathAndPrepareDirectory({}, "w/whole.bin", dir.path().string()));
  PatternStream stream(size);
  const auto stats = runOn(loop, pooled.saveFile(whole, stream, nullptr));
  EXPECT_TRUE(readFile(stats.path) == pattern(size));

  // A deferred target creates its file at the first write, which here already runs on the pool.
  const auto broken = pooled.deferredTarget("broken.bin", dir.path().string());
  // The stream breaks 5 bytes into the eighth chunk.
  PatternStream breaking(size, 7 * options.chunkSize + 5);
  EXPECT_THROW(runOn(loop, pooled.saveFile(broken, breaking, nullptr)), std::runtime_error);
  // Only the whole file remains: neither broken.bin nor any partial file for it.
  EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"w/whole.bin"}));
}

TEST_F(FileSaverTest, progress_is_reported_at_most_every_100_ms_and_once_at_the_end) {
  const auto target = prepare("p.bin", dir.path());
  const std::uint64_t chunk = FileSaverOptions{}.chunkSize;
  PatternStream stream(10 * chunk);
  // Each chunk read moves the fake clock 40 ms, so time passes only as data arrives.
  stream.onRead = [this] { clock.advance(std::chrono::milliseconds(40)); };
  std::vector<std::uint64_t> reports;
  // After chunk 2 only 80 ms have passed, after chunk 3 it is 120 ms, so a report is due; the same
  // happens at 240 and 360 ms. The tenth chunk brings the final report.
  runOn(loop, saver.saveFile(target, stream, [&](std::uint64_t n) { reports.push_back(n); }));
  // 10 chunks, 40 ms apart: a report every third chunk, plus the final one.
  EXPECT_EQ(reports, (std::vector<std::uint64_t>{3 * chunk, 6 * chunk, 9 * chunk, 10 * chunk}));
}

TEST_F(FileSaverTest, an_empty_file_is_saved_with_only_the_final_report) {
  const auto target = prepare("empty.txt", dir.path());
  PatternStream stream(0);
  std::vector<std::uint64_t> reports;
  runOn(loop, saver.saveFile(target, stream, [&](std::uint64_t n) { reports.push_back(n); }));
  // Even with no bytes, one final report of 0 arrives.
  EXPECT_EQ(reports, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(fs::file_size(target.path), 0u);
}

// A file on its way has no name at all where the filesystem allows, else a hidden partial name; what
// a crash left behind is cleared at the next start either way.
TEST_F(FileSaverTest,
       a_file_on_its_way_shows_under_no_name_and_what_a_crash_left_is_cleared_at_the_next_start) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir folder;
    // A leftover that matches the sweep's pattern exactly. The look-alikes differ from it by
    // prefix, letter case, suffix, format or folder, and all of them must survive.
    const std::string leftover = ".kestrow-0f1e2d3c-4b5a-4968-8776-655443322110.part";
    fs::create_directory(folder.path() / "docs");
    // What an earlier run left behind, and look-alikes that belong to someone else.
    const std::set<std::string> others = {
        ".kestrow-notauuid.part",
        "x.kestrow-0f1e2d3c-4b5a-4968-8776-655443322110.part",
        ".kestrow-0F1E2D3C-4B5A-4968-8776-655443322110.part",
        ".kestrow-0f1e2d3c-4b5a-4968-8776-655443322110.partial",
        "docs/" + leftover,
    };
    writeFile(folder.path() / leftover, "half a file");
    for (const auto& name : others) writeFile(folder.path() / name, "not ours");

    FileSaver mine(pool, clock, FileSaverOptions{.unnamedPartialFiles = unnamed});
    // mine's first prepare into this folder sweeps the leftover at the top level, while the copy
    // inside docs stays.
    const auto target =
        runOn(loop, mine.digestFilePathAndPrepareDirectory({}, "docs/report.pdf", folder.path().string()));
    // Another saver's first use (a second process) leaves the running upload alone.
    FileSaver other(pool, clock, FileSaverOptions{.unnamedPartialFiles = unnamed});
    runOn(loop, other.digestFilePathAndPrepareDirectory({}, "probe.txt", folder.path().string()));
    PatternStream stream(3 * 1024 * 1024);
    std::set<std::string> seen;
    // The tree is listed on every read, so any name that appears during the transfer is caught;
    // the files written before the save are filtered out.
    stream.onRead = [&] {
      for (const auto& name : listTree(folder.path())) {
        if (!others.contains(name)) seen.insert(name);
      }
    };
    const auto stats = runOn(loop, mine.saveFile(target, stream, nullptr));
    EXPECT_EQ(stats.path, (folder.path() / "docs/report.pdf").string());
    EXPECT_TRUE(readFile(stats.path) == pattern(3 * 1024 * 1024));
    // While it arrived no name showed an empty or partial file: none at all, or its hidden one.
    if (unnamed) {
      // The streamed *seen.begin() is evaluated only when the check fails, that is, when seen is
      // not empty.
      EXPECT_TRUE(seen.empty()) << *seen.begin();
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_TRUE(seen.begin()->starts_with(".kestrow-")) << *seen.begin();
    }
    // The final tree has the top-level leftover gone, the look-alikes untouched, and no hidden
    // partial name left.
    std::set<std::string> expected = others;
    expected.insert("docs/report.pdf");
    EXPECT_EQ(listTree(folder.path()), expected);
  }
}

TEST_F(FileSaverTest, a_received_file_named_like_a_partial_file_survives_the_next_start) {
  const std::string lookalike = ".kestrow-0f1e2d3c-4b5a-4968-8776-655443322110.part";
  for (const std::string& offered : {lookalike, "docs/" + lookalike}) {
    SCOPED_TRACE(offered);
    TempDir folder;
    const auto target =
        runOn(loop, saver.digestFilePathAndPrepareDirectory({}, offered, folder.path().string()));
    PatternStream stream(1000);
    const std::string path = runOn(loop, saver.saveFile(target, stream, nullptr)).path;
    // The received name has its leading dot replaced, so it no longer matches the partial-file
    // pattern and the next sweep leaves it.
    EXPECT_EQ(fs::path(path).filename().string(), "_" + lookalike.substr(1));
    // The next start's first save into the destination sweeps what a crash left there.
    FileSaver next(pool, clock);
    runOn(loop, next.digestFilePathAndPrepareDirectory({}, "later.txt", folder.path().string()));
    EXPECT_TRUE(readFile(path) == pattern(1000)) << path;
  }
}

TEST_F(FileSaverTest, folders_deleted_between_two_files_are_made_again_for_the_second) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed partial files" : "named partial files");
    TempDir destination;
    FileSaver mine(pool, clock, FileSaverOptions{.unnamedPartialFiles = unnamed});
    const auto receiveInto = [&](const std::string& name) {
      auto target =
          runOn(loop, mine.digestFilePathAndPrepareDirectory({}, name, destination.path().string()));
      PatternStream stream(10);
      return runOn(loop, mine.saveFile(target, stream, nullptr)).path;
    };
    // Deleting the folder, and then the whole destination, between saves checks that each save
    // makes its folders again.
    receiveInto("a/one.txt");
    fs::remove_all(destination.path() / "a");
    EXPECT_EQ(receiveInto("a/two.txt"), (destination.path() / "a" / "two.txt").string());
    fs::remove_all(destination.path());
    EXPECT_EQ(receiveInto("a/three.txt"), (destination.path() / "a" / "three.txt").string());
    EXPECT_EQ(fs::file_size(destination.path() / "a" / "three.txt"), 10u);
  }
}

// The descriptors this process holds on `root` or anything below it, deleted ones too.
std::size_t descriptorsUnder(const fs::path& root) {
  std::size_t held = 0;
  // Each entry under /proc/self/fd is a link to what the descriptor refers to; a deleted target
  // still starts with its old path.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    // Entries that fail to read, such as a descriptor closed after listing, are skipped.
    if (!error && target.starts_with(root.string())) ++held;
  }
  return held;
}

TEST_F(FileSaverTest, the_folders_of_a_batch_are_let_go_a_moment_after_its_last_file) {
  for (int i = 0; i < 60; ++i) receive("folder-" + std::to_string(i) + "/a.txt");
  // Each of the 60 folders is still held by an open descriptor after its file has been saved.
  EXPECT_GE(descriptorsUnder(dir.path()), 60u) << "kept open for the files that follow";
  // Half of them are deleted meanwhile: those must not stay held either.
  for (int i = 0; i < 30; ++i) fs::remove_all(dir / ("folder-" + std::to_string(i)));

  // No other file comes.
  clock.advance(std::chrono::milliseconds(999));
  runOn(loop, sleepFor(clock, std::chrono::milliseconds(0)));  // whatever is due has run
  EXPECT_GE(descriptorsUnder(dir.path()), 60u) << "let go before their moment is over";
  // 999 ms after the last file nothing was released; 2 ms more takes it to 1001 ms.
  clock.advance(std::chrono::milliseconds(2));
  // The release may finish on another thread, so the check polls real time for up to 10 seconds
  // instead of asserting at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (descriptorsUnder(dir.path()) > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(descriptorsUnder(dir.path()), 0u);
}

TEST_F(FileSaverTest, a_name_taken_while_the_file_arrives_is_never_overwritten) {
  const auto target = prepare("a.txt", dir.path());
  // The name is free when prepared, so the target is a.txt itself.
  EXPECT_EQ(target.path, (dir.path() / "a.txt").string());
  // The name is taken after prepare but before any byte is written.
  writeFile(dir.path() / "a.txt", "mine");
  PatternStream stream(10);
  EXPECT_EQ(runOn(loop, saver.saveFile(target, stream, nullptr)).path, (dir.path() / "a-2.txt").string());
  EXPECT_EQ(readFile(dir.path() / "a.txt"), "mine");
  EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"a.txt", "a-2.txt"}));
  // The received file is one inode under one name: no placeholder, no second link left behind.
  EXPECT_EQ(fs::hard_link_count(dir.path() / "a-2.txt"), 1u);
  EXPECT_EQ(fs::hard_link_count(dir.path() / "a.txt"), 1u);
}

TEST_F(FileSaverTest, a_destination_that_cannot_be_made_fails_without_leaving_files) {
  writeFile(dir.path() / "plain", "a file, not a folder");
  // A file stands where a folder must be made, so prepare throws and only that file is left.
  EXPECT_ANY_THROW(prepare("x.txt", dir.path() / "plain" / "in"));
  EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"plain"}));
}

// A deferred target makes its folders and partial file with the first write, and fails the same way.
TEST_F(FileSaverTest, a_deferred_target_saves_like_a_prepared_one_and_fails_without_leaving_files) {
  struct Case {
    std::string name;
    std::uint64_t size;
    std::optional<std::uint64_t> failAfter;
    std::string expected;  // empty: the save fails
  };
  // plain and link give two folder paths that cannot be used: one is blocked by a file, the other
  // is a link to outside.
  writeFile(dir.path() / "plain", "a file, not a folder");
  TempDir outside;
  fs::create_directory_symlink(outside.path(), dir.path() / "link");
  const std::vector<Case> cases = {
      {"empty.txt", 0, std::nullopt, "empty.txt"},
      {"a/b/small.bin", 4096, std::nullopt, "a/b/small.bin"},
      {"small.bin", 10, std::nullopt, "small-2.bin"},
      {"big.bin", 3 * 1024 * 1024 + 5, std::nullopt, "big.bin"},
      {"broken.bin", 3 * 1024 * 1024, 2 * 1024 * 1024, ""},
      {"link/x.txt", 10, std::nullopt, ""},
      {"plain/x.txt", 10, std::nullopt, ""},
  };
  // The name is taken before the loop, so the small.bin case is saved as small-2.bin.
  writeFile(dir.path() / "small.bin", "taken");
  for (const auto& c : cases) {
    auto target = saver.deferredTarget(c.name, dir.path().string());
    PatternStream stream(c.size, c.failAfter);
    if (c.expected.empty()) {
      EXPECT_ANY_THROW(runOn(loop, saver.saveFile(target, stream, nullptr))) << c.name;
      continue;
    }
    const auto stats = runOn(loop, saver.saveFile(target, stream, nullptr));
    EXPECT_EQ(stats.path, (dir.path() / c.expected).string()) << c.name;
    EXPECT_TRUE(readFile(stats.path) == pattern(c.size)) << c.name;
  }
  // Nothing was written through the link.
  EXPECT_TRUE(listTree(outside.path()).empty());
  // The link is removed before the final listing, which must hold no partial file or folder from
  // the failed cases.
  fs::remove(dir.path() / "link");
  EXPECT_EQ(listTree(dir.path()), (std::set<std::string>{"a/b/small.bin", "big.bin", "empty.txt", "plain",
                                                         "small-2.bin", "small.bin"}));
}

}  // namespace
}  // namespace kestrow
