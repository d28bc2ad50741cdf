/*
 * Tests the progress and selection notifiers on their own, without a server. Progress is kept per
 * session and per file, is published only when a value changes, and is handed out as snapshots
 * that share each session's map. The selection keeps the order of the offer and is replaced whole
 * by each setFiles.
 */
#include <gtest/gtest.h>

#include "core/net/send/progress_notifier.h"
#include "core/net/send/selected_receiving_files_notifier.h"

namespace kestrow {
namespace {

TEST(ProgressNotifierTest, only_files_at_exactly_one_count_as_finished_and_unknown_entries_read_zero) {
  ProgressNotifier progress;
  int published = 0;
  auto subscription = progress.subscribe([&](const auto&) { ++published; });
  progress.setProgress("a", "s1", 1.0);
  progress.setProgress("b", "s1", 0.999);
  progress.setProgress("a", "s2", 1.0);
  progress.setProgress("a", "s2", 1.0);  // the same value again changes nothing
  // Three publishes come from the three changing calls; the repeated 1.0 for "a" in "s2" does not
  // publish.
  EXPECT_EQ(published, 3);
  // Only "a" in "s1" is at exactly 1.0; "b" at 0.999 is not counted as finished.
  EXPECT_EQ(progress.getFinishedCount("s1"), 1);
  EXPECT_EQ(progress.getFinishedCount("none"), 0);
  EXPECT_DOUBLE_EQ(progress.getProgress("b", "s1"), 0.999);
  EXPECT_DOUBLE_EQ(progress.getProgress("zz", "s1"), 0.0);

  // A session's map is shared by earlier snapshots: they never change under a reader.
  const auto before = progress.state();
  // Updating "s1" gives that session a new map, while "s2" keeps the same shared map object, which
  // the pointer comparison below checks.
  progress.setProgress("b", "s1", 1.0);
  EXPECT_DOUBLE_EQ(before->sessions.at("s1")->at("b"), 0.999);
  EXPECT_EQ(progress.state()->sessions.at("s2"), before->sessions.at("s2"));

  // Removing a session drops its entries, and its count then reads 0 like an unknown session.
  progress.removeSession("s1");
  EXPECT_EQ(progress.getFinishedCount("s1"), 0);
  EXPECT_EQ(progress.getFinishedCount("s2"), 1);
  progress.removeAllSessions();
  EXPECT_TRUE(progress.state()->sessions.empty());
}

TEST(SelectedReceivingFilesNotifierTest, the_offered_names_keep_the_offer_order) {
  SelectedReceivingFilesNotifier selection;
  selection.setFiles(
      {FileDto{.id = "z", .fileName = "last.txt"}, FileDto{.id = "a", .fileName = "first.txt"}});
  // The offer lists "z" before "a", and keys() keeps that order rather than sorting.
  EXPECT_EQ(selection.state()->keys(), (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(selection.state()->at("a"), "first.txt");
  // A second setFiles replaces the whole selection; "z" and "a" are gone.
  selection.setFiles({FileDto{.id = "q", .fileName = "only.txt"}});
  EXPECT_EQ(selection.state()->keys(), (std::vector<std::string>{"q"}));
}

}  // namespace
}  // namespace kestrow
