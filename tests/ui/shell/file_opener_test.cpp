/*
 * Checks FileOpener against a fake DesktopLauncher that records each URL it opens and each list it
 * asks the file manager to show, answering showItems straight away with fileManagerAnswers.
 * Folders open as file URLs with exactly one trailing slash, files are revealed as percent-encoded
 * file URIs, a refused reveal opens the holding folder instead, and only complete web addresses
 * reach openUrl.
 */
#include "shell/native/file_opener.h"

#include <gtest/gtest.h>

#include <QDir>

namespace kestrow {
namespace {

struct FakeLauncher : DesktopLauncher {
  std::vector<QUrl> opened;
  std::vector<QStringList> shown;
  bool fileManagerAnswers = true;
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  void showItems(const QStringList& uris, std::function<void(bool)> done) override {
    shown.push_back(uris);
    // done runs before showItems returns, so every outcome is visible right after the opener's
    // call.
    done(fileManagerAnswers);
  }
};

TEST(FileOpener, a_folder_opens_with_one_trailing_slash) {
  FakeLauncher launcher;
  FileOpener opener(launcher);
  // "/tmp/in box" gains a slash and "/tmp/in box/" keeps its one, so both calls produce the same
  // URL.
  EXPECT_TRUE(opener.openFolder("/tmp/in box"));
  EXPECT_TRUE(opener.openFolder("/tmp/in box/"));
  ASSERT_EQ(launcher.opened.size(), 2u);
  EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile("/tmp/in box/"));
  EXPECT_EQ(launcher.opened[1], QUrl::fromLocalFile("/tmp/in box/"));
  EXPECT_EQ(launcher.opened[0].toString(QUrl::FullyEncoded), "file:///tmp/in%20box/");
}

TEST(FileOpener, revealing_a_file_asks_the_file_manager_with_its_uri) {
  FakeLauncher launcher;
  FileOpener opener(launcher);
  opener.revealFileInSystem("/tmp/a b/it's $(rm -rf).txt");
  ASSERT_EQ(launcher.shown.size(), 1u);
  // Only the spaces become %20; the apostrophe, dollar sign and parentheses stay as they are in
  // the URI text.
  EXPECT_EQ(launcher.shown[0], QStringList{"file:///tmp/a%20b/it's%20$(rm%20-rf).txt"});
  EXPECT_TRUE(launcher.opened.empty());
}

TEST(FileOpener, without_a_file_manager_service_the_holding_folder_opens) {
  FakeLauncher launcher;
  launcher.fileManagerAnswers = false;
  FileOpener opener(launcher);
  // The file manager answers false here, so /tmp/x/, the directory holding the file, is opened
  // instead.
  opener.openFile("/tmp/x/report.pdf");
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile("/tmp/x/"));
}

TEST(FileOpener, relative_paths_are_revealed_as_absolute_ones) {
  FakeLauncher launcher;
  FileOpener opener(launcher);
  opener.revealFileInSystem("notes.txt");
  ASSERT_EQ(launcher.shown.size(), 1u);
  // The relative name is resolved against the process's current directory before it becomes a URI.
  EXPECT_EQ(launcher.shown[0][0],
            QUrl::fromLocalFile(QDir::current().absoluteFilePath("notes.txt")).toString());
}

TEST(FileOpener, only_web_addresses_reach_the_browser) {
  FakeLauncher launcher;
  FileOpener opener(launcher);
  EXPECT_TRUE(
      opener.openWebPage(QUrl("https://static.example/common/User_feedback_abroad.html?ProductId=2000")));
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "https://", "not a url"}) {
    EXPECT_FALSE(opener.openWebPage(QUrl(url))) << url;
  }
  EXPECT_EQ(launcher.opened.size(), 1u);
}

}  // namespace
}  // namespace kestrow
