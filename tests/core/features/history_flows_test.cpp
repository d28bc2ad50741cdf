/*
 * Tests the history tab flows against a headless app core that runs on a CoreLoop, with a
 * FakeUiPort and a RevealRecorder standing in for the screens and the file manager. The fixture
 * builds the app on the loop thread and starts one history tab. add() writes a fixture file and
 * dispatches an AddHistoryEntryAction to the receive-history store. Each test then drives the tab
 * through loop.callSync or runOn and checks three things: the store's entries, the UI calls and
 * reveal lines that were recorded, and the files left on disk. Dialog answers are queued on the
 * fake UI before the action that opens the dialog runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/features/history/history_routes.h"
#include "core/features/history/received_files.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/run_on.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runOn;
using testing::TempDir;
using testing::writeFile;

// What the flows asked the file manager to show.
class RevealRecorder final : public FileRevealPort {
 public:
  // Tests compare these whole strings, so an entry without a path shows as "reveal " with nothing
  // after it.
  void revealFile(const std::string& path) override { lines.push_back("reveal " + path); }
  void openFolder(const std::string& path) override { lines.push_back("folder " + path); }
  std::vector<std::string> lines;
};

// The history screens of a real app core (the app's builders, a store in a temporary folder) over a
// received folder of fixture files. Entries are listed newest first, as the store keeps them.
class HistoryFlows : public ::testing::Test {
 protected:
  // The loop must be started before callSync, because the app and the tab are built on the loop's
  // thread.
  HistoryFlows() {
    loop.start();
    loop.callSync([&] {
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui, testing::HeadlessAppSetup{.home = root.path() / "home", .downloads = received()});
      tab = app->features->history().createTab(reveal);
      tab->start();
    });
  }
  // Tears down in the reverse order of building, on the loop thread, and stops the loop only after
  // that.
  ~HistoryFlows() override {
    loop.callSync([&] {
      tab.reset();
      app->features->shutdown();
      app.reset();
    });
    loop.stop();
  }

  // This folder is passed to the app as its downloads folder, and open_folder expects it as the
  // receive folder when no destination is set.
  fs::path received() const { return root.path() / "received"; }

  // A received file (written to disk unless `onDisk` is false) or, without a name, a received text.
  ReceiveHistoryEntry add(const std::string& id, FileType type, std::optional<fs::path> file,
                          bool onDisk = true) {
    // A file entry sets path and fileName; a text has no path and is marked isMessage, so reveal
    // and sendFile get an empty path for it.
    ReceiveHistoryEntry e;
    e.id = id;
    e.fileType = type;
    e.fileName = file ? file->filename().string() : "a text from a friend";
    e.isMessage = !file;
    if (file) {
      e.path = file->string();
      // With onDisk false only the record exists, which stands for a received file that has since
      // been removed.
      if (onDisk) writeFile(*file, "bytes of " + id);
    }
    e.fileSize = 8;
    loop.callSync([&] {
      // Dispatched on the loop; the store lists entries newest first, so the last add() comes
      // first.
      app->store.receiveHistory->dispatch(AddHistoryEntryAction{.id = e.id,
                                                                .fileName = e.fileName,
                                                                .fileType = e.fileType,
                                                                .path = e.path,
                                                                .isMessage = e.isMessage,
                                                                .fileSize = e.fileSize});
    });
    return e;
  }

  std::vector<std::string> historyIds() {
    return loop.callSync([&] {
      std::vector<std::string> ids;
      for (const auto& e : *app->store.receiveHistory->state()) ids.push_back(e.id);
      return ids;
    });
  }
  std::vector<std::string> selectionPaths() {
    return loop.callSync([&] {
      std::vector<std::string> paths;
      // Selection items without a path show as an empty string.
      for (const auto& f : *app->transfer().sendSelection().state()) paths.push_back(f.path.value_or(""));
      return paths;
    });
  }
  HomeTab currentTab() {
    return loop.callSync([&] { return app->home->controller().state()->currentTab; });
  }
  // Answers the next dialog with `answer` (null: dismissed) and runs the action to its end.
  void answerAndRun(nlohmann::json answer, std::function<boost::asio::awaitable<void>()> action) {
    // The answer is queued before the action runs so that the dialog the action opens finds it; a
    // JSON null acts as a dismissed dialog.
    ui.answers.push_back(std::move(answer));
    runOn<void>(loop, std::move(action));
  }

  TempDir root;
  CoreLoop loop;
  testing::FakeUiPort ui;
  std::shared_ptr<RevealRecorder> reveal = std::make_shared<RevealRecorder>();
  std::unique_ptr<testing::HeadlessApp> app;
  std::shared_ptr<HistoryTabFlow> tab;
};

TEST_F(HistoryFlows, opening_an_image_pages_through_the_images_that_are_still_there_and_reveals_the_rest) {
  const auto first = add("first", FileType::image, received() / "first.png");
  const auto notes = add("notes", FileType::text, received() / "notes.txt");
  const auto gone = add("gone", FileType::image, received() / "gone.png", false);
  const auto downloaded = add("dl", FileType::image, root.path() / "Downloads" / "dl.png");
  const auto text = add("text", FileType::text, std::nullopt);
  const auto last = add("last", FileType::image, received() / "sub" / "last.jpg");

  // The pager lists only images that are still on disk in the received folder, newest first:
  // last.jpg at index 0 and first.png at 1. gone.png is missing and dl.png lies outside the
  // folder, so both are left out. Each case appends its own initialIndex and the closing brace.
  const std::string pager = R"({"images":[{"name":"last.jpg","path":")" + *last.path +
                            R"("},{"name":"first.png","path":")" + *first.path + R"("}],"initialIndex":)";
  struct Case {
    ReceiveHistoryEntry entry;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {last, "push /ImagePreview " + pager + "0}"},
      {first, "push /ImagePreview " + pager + "1}"},
      {notes, "reveal " + *notes.path},
      {gone, "reveal " + *gone.path},
      {downloaded, "reveal " + *downloaded.path},
      {text, "reveal "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.id);
    // The recorders are cleared so each case sees exactly one outcome, either a reveal or a push.
    ui.calls.clear();
    reveal->lines.clear();
    runOn<void>(loop, [&] { return tab->openFile(c.entry); });
    std::vector<std::string> seen = reveal->lines;
    for (const auto& call : ui.calls) seen.push_back(call.kind + " " + call.name + " " + call.args.dump());
    EXPECT_EQ(seen, std::vector<std::string>{c.expected});
  }
  // A path that is not among the pager's images gives index 0.
  EXPECT_EQ(loop.callSync([&] { return tab->getImgIndex("/not/in/the/list.png"); }), 0);
}

TEST_F(HistoryFlows, send_again_adds_an_existing_file_once_and_shows_the_send_tab) {
  const auto photo = add("photo", FileType::image, received() / "photo.png");
  // Sent twice: the selection keeps the path once, while each call still pops back to the home
  // page.
  loop.callSync([&] { tab->sendFile(photo); });
  loop.callSync([&] { tab->sendFile(photo); });
  // sendFile finishes asynchronously, so the test polls; the empty callSync then lets any queued
  // loop work run before the final reads.
  ASSERT_TRUE(testing::waitUntil([&] { return !selectionPaths().empty(); }));
  loop.callSync([] {});
  EXPECT_EQ(selectionPaths(), std::vector<std::string>{*photo.path});
  EXPECT_EQ(ui.names("popUntil"), (std::vector<std::string>{"/HomePage", "/HomePage"}));
  EXPECT_EQ(currentTab(), HomeTab::send);
}

TEST_F(HistoryFlows, send_again_of_a_file_that_is_gone_or_in_downloads_or_a_text_only_reveals_it) {
  const auto gone = add("gone", FileType::video, received() / "clip.mp4", false);
  const auto downloaded = add("dl", FileType::pdf, root.path() / "Downloads" / "doc.pdf");
  const auto text = add("text", FileType::text, std::nullopt);
  for (const auto& entry : {gone, downloaded, text}) {
    loop.callSync([&] { tab->sendFile(entry); });
  }
  // Reveal lines are appended on the loop, so they are read there.
  ASSERT_TRUE(testing::waitUntil([&] { return loop.callSync([&] { return reveal->lines.size() == 3; }); }));
  EXPECT_EQ(reveal->lines,
            (std::vector<std::string>{"reveal " + *gone.path, "reveal " + *downloaded.path, "reveal "}));
  EXPECT_TRUE(selectionPaths().empty());
  EXPECT_TRUE(ui.names("popUntil").empty());
  EXPECT_NE(currentTab(), HomeTab::send);
}

TEST_F(HistoryFlows, delete_one_follows_the_dialog_answer) {
  struct Case {
    const char* name;
    nlohmann::json answer;
    bool text;
    bool recordRemoved;
    bool fileKept;
  };
  const std::vector<Case> cases = {
      {"ticked: file and record go", true, false, true, false},
      {"cleared: the record goes, the file stays", false, false, true, true},
      {"cancelled or dismissed: nothing changes", nullptr, false, false, true},
      {"an answer that is not a choice changes nothing", "yes", false, false, true},
      {"a received text is removed as a record only", true, true, true, true},
  };
  // A distinct id per case keeps records from earlier cases apart; the extra "keep" entry shows
  // that only the targeted record goes.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "e" + std::to_string(n++);
    const auto keep = add("keep" + id, FileType::other, received() / ("keep" + id));
    const auto entry =
        c.text ? add(id, FileType::text, std::nullopt) : add(id, FileType::other, received() / (id + ".bin"));
    answerAndRun(c.answer, [&] { return tab->delFile(entry); });
    const auto ids = historyIds();
    // The record is missing exactly when the case expects it to be removed.
    EXPECT_EQ(std::find(ids.begin(), ids.end(), id) == ids.end(), c.recordRemoved);
    EXPECT_NE(std::find(ids.begin(), ids.end(), keep.id), ids.end());
    if (!c.text) {
      EXPECT_EQ(fs::exists(*entry.path), c.fileKept);
    }
    EXPECT_TRUE(fs::exists(*keep.path));
    // Every case, texts included, asks through DelOneRecordDialog.
    EXPECT_EQ(ui.names("dialog").back(), "DelOneRecordDialog");
  }
}

TEST_F(HistoryFlows, delete_all_ticked_empties_the_history_then_deletes_the_files_skipping_missing_ones) {
  const auto a = add("a", FileType::image, received() / "a.png");
  const auto gone = add("gone", FileType::other, received() / "gone.bin", false);
  const auto text = add("text", FileType::text, std::nullopt);
  const auto b = add("b", FileType::other, received() / "deep" / "b.zip");
  const auto unrelated = received() / "not-in-history.txt";
  writeFile(unrelated, "mine");
  // A burst of additions reaches the tab together, once the burst's short window has passed.
  ASSERT_TRUE(
      testing::waitUntil([&] { return loop.callSync([&] { return tab->state()->entries->size(); }) == 4; }));
  // A copy of the listed entries, taken on the loop, is what both delete-all calls act on.
  const auto listed = loop.callSync([&] { return *tab->state()->entries; });

  // Dismissed first: nothing changes, and the second call still finds all four records.
  answerAndRun(nullptr, [&] { return tab->delAllFile(listed); });
  EXPECT_EQ(historyIds().size(), 4u) << "a dismissed dialog deletes nothing";

  // Ticked: the history empties and both existing files go. The missing gone.bin causes no
  // failure, and a file in the folder that is not in the history stays.
  answerAndRun(true, [&] { return tab->delAllFile(listed); });
  EXPECT_TRUE(historyIds().empty());
  EXPECT_FALSE(fs::exists(*a.path));
  EXPECT_FALSE(fs::exists(*b.path));
  EXPECT_EQ(readFile(unrelated), "mine");
  EXPECT_EQ(ui.names("dialog"), (std::vector<std::string>{"DelAllRecordDialog", "DelAllRecordDialog"}));

  // The history is stored empty: a new start lists nothing.
  loop.callSync([&] { app->store.flush(); });
  // After a flush the persisted history is empty too, so a new start would list nothing.
  EXPECT_TRUE(loop.callSync([&] { return app->store.persistence->getReceiveHistory().empty(); }));
}

TEST_F(HistoryFlows, delete_all_cleared_keeps_the_files_and_an_empty_list_asks_nothing) {
  const auto a = add("a", FileType::image, received() / "a.png");
  const auto listed = loop.callSync([&] { return *tab->state()->entries; });
  // Cleared (false) removes the records but keeps the files.
  answerAndRun(false, [&] { return tab->delAllFile(listed); });
  EXPECT_TRUE(historyIds().empty());
  EXPECT_TRUE(fs::exists(*a.path));

  // An empty list opens no dialog, so the dialog count stays at one.
  runOn<void>(loop, [&] { return tab->delAllFile({}); });
  EXPECT_EQ(ui.names("dialog").size(), 1u);
}

TEST_F(HistoryFlows, deleting_never_follows_a_path_that_now_leads_elsewhere) {
  // Outside the receive folder, files with the names of received ones.
  const auto elsewhere = root.path() / "elsewhere";
  // Decoys with the same names as received files, outside the receive folder.
  writeFile(elsewhere / "sub" / "swapped.txt", "keep me");
  writeFile(elsewhere / "target.txt", "keep me too");

  // A received folder replaced by a link to another folder, and a received file replaced by a link.
  const auto inSwappedFolder = add("folder", FileType::text, received() / "sub" / "swapped.txt");
  // The folder is swapped after the record is made, so the recorded path now resolves through a
  // link to elsewhere/sub.
  fs::remove_all(received() / "sub");
  fs::create_directory_symlink(elsewhere / "sub", received() / "sub");
  const auto linkedFile = add("file", FileType::text, received() / "linked.txt");
  fs::remove(*linkedFile.path);
  // The received file itself becomes a link to a file outside the folder.
  fs::create_symlink(elsewhere / "target.txt", *linkedFile.path);
  // Not a plain path: it names a file outside the folder it seems to be in.
  writeFile(elsewhere / "dotted.txt", "and me");
  // The ".." makes this path leave the received folder even though it starts with it; the file was
  // written directly above, so add() does not write it.
  const auto dotted = add("dotted", FileType::text, received() / ".." / "elsewhere" / "dotted.txt", false);

  for (const auto& entry : {inSwappedFolder, linkedFile, dotted}) {
    answerAndRun(true, [&] { return tab->delFile(entry); });
  }
  EXPECT_TRUE(historyIds().empty()) << "the records go all the same";
  EXPECT_EQ(readFile(elsewhere / "sub" / "swapped.txt"), "keep me");
  EXPECT_EQ(readFile(elsewhere / "target.txt"), "keep me too");
  // The link itself is left in place too.
  EXPECT_TRUE(fs::is_symlink(*linkedFile.path));
  EXPECT_EQ(readFile(elsewhere / "dotted.txt"), "and me");
}

TEST_F(HistoryFlows, files_under_a_receive_folder_that_is_itself_a_link_are_deleted) {
  const auto real = root.path() / "real-documents";
  fs::create_directories(real);
  const auto linked = root.path() / "linked-documents";
  fs::create_directory_symlink(real, linked);
  // The destination is a link to a real folder; the file under it is still deleted in the end.
  loop.callSync(
      [&] { app->store.settings->update([&](SettingsState& s) { s.destination = linked.string(); }); });
  const auto entry = add("x", FileType::other, linked / "trip" / "x.bin");
  // When only an unrelated root is allowed, the low-level delete refuses the same path.
  EXPECT_EQ(ReceivedFiles::deleteReceivedFile(*entry.path, {root.path() / "unrelated"}),
            ReceivedFiles::DeleteResult::refused);
  answerAndRun(true, [&] { return tab->delFile(entry); });
  EXPECT_FALSE(fs::exists(real / "trip" / "x.bin"));
}

TEST_F(HistoryFlows, a_dialog_answered_after_the_tab_went_away_changes_nothing) {
  const auto a = add("a", FileType::other, received() / "a.bin");
  // Held dialogs are kept unanswered in ui.held until the test calls one.
  ui.holdDialogs = true;
  auto done = std::make_shared<std::promise<void>>();
  loop.callSync([&] {
    // The completion handler keeps its own copy of the tab, so the flow object outlives the
    // fixture's reset until the coroutine ends, and done marks that end.
    boost::asio::co_spawn(loop.context(), tab->delFile(a),
                          [keep = tab, done](std::exception_ptr) { done->set_value(); });
  });
  ASSERT_TRUE(testing::waitUntil([&] { return loop.callSync([&] { return ui.held.size() == 1; }); }));
  // The tab is disposed and released before a ticked answer arrives, and that answer must then
  // delete nothing.
  loop.callSync([&] {
    tab->dispose();
    tab.reset();
    ui.held.front()(true);
  });
  done->get_future().wait();
  EXPECT_EQ(historyIds(), std::vector<std::string>{"a"});
  EXPECT_TRUE(fs::exists(*a.path));
}

TEST_F(HistoryFlows, the_tab_lists_new_entries_at_once_and_looks_again_when_a_transfer_finishes) {
  EXPECT_TRUE(loop.callSync([&] { return tab->state()->entries->empty(); }));
  add("new", FileType::other, received() / "new.bin");
  // A single addition is listed at once, with no wait.
  EXPECT_EQ(loop.callSync([&] { return tab->state()->entries->front().id; }), "new");
  // Two events fire, one for the history page and one for a finished receive, and the revision is
  // expected to rise by exactly one.
  const int before = loop.callSync([&] { return tab->state()->revision; });
  EventBusUtil::getInstance().fire(AnyEvent{events::showHistoryPage, {}});
  EventBusUtil::getInstance().fire(AnyEvent{events::showHistoryPageReceived, std::vector<FileDto>{}});
  ASSERT_TRUE(
      testing::waitUntil([&] { return loop.callSync([&] { return tab->state()->revision; }) != before; }));
  EXPECT_EQ(loop.callSync([&] { return tab->state()->revision; }), before + 1);
}

TEST_F(HistoryFlows, open_folder_opens_the_configured_receive_folder) {
  // The first call opens the default receive folder; after the settings update the second follows
  // the new destination.
  loop.callSync([&] { tab->openFolder(); });
  loop.callSync([&] { app->store.settings->update([](SettingsState& s) { s.destination = "/srv/inbox"; }); });
  loop.callSync([&] { tab->openFolder(); });
  EXPECT_EQ(reveal->lines, (std::vector<std::string>{"folder " + received().string(), "folder /srv/inbox"}));
}

// The record picker: choosing, the reasons an entry cannot be chosen, and what confirm adds.
TEST_F(HistoryFlows, record_picker_chooses_files_that_can_be_sent_and_confirm_adds_them_in_order) {
  const auto a = add("a", FileType::image, received() / "a.png");
  const auto b = add("b", FileType::other, received() / "b.bin");
  const auto already = add("c", FileType::other, received() / "c.bin");
  const auto gone = add("gone", FileType::other, received() / "gone.bin", false);
  const auto downloaded = add("dl", FileType::other, root.path() / "Downloads" / "dl.bin");
  const auto text = add("text", FileType::text, std::nullopt);
  // Preloads the send selection with c.bin, awaited so it is in place before the picker opens.
  runOn<void>(loop, [&]() -> boost::asio::awaitable<void> {
    LoadSelectionFromArgsAction load{{*already.path}};
    auto loaded = app->transfer().sendSelection().dispatch(std::move(load));
    co_await std::move(loaded);
  });

  auto picker = loop.callSync([&] { return app->features->history().createRecordPicker(); });
  std::vector<std::string> chosen;
  loop.callSync([&] {
    // a is toggled on, off and on again, so it ends up chosen after b; c is already in the send
    // selection but can still be chosen. The gone, downloaded and text entries are refused.
    for (const auto& e : {b, a, a, a, already, gone, downloaded, text}) picker->toggleSelection(e);
    for (const auto& e : *picker->state()) chosen.push_back(e.id);
  });
  EXPECT_EQ(chosen, (std::vector<std::string>{"b", "a", "c"}));
  const auto toasts = ui.names("toast");
  // One toast per refused entry, in the order they were toggled.
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[0], "Could not open \"" + *gone.path +
                           "\". Has this file been moved, renamed, deleted or permission denied?");
  EXPECT_NE(toasts[1].find(*downloaded.path), std::string::npos);
  EXPECT_EQ(toasts[2], "Cannot open file");

  // Choosing b and then a gives a, b in front of the already selected c, which matches each new
  // path going in front in turn.
  runOn<void>(loop, [&] { return picker->confirm(); });
  // New items go in front; the one already selected is not added twice.
  EXPECT_EQ(selectionPaths(), (std::vector<std::string>{*a.path, *b.path, *already.path}));
  // Confirm closes the picker page.
  EXPECT_EQ(ui.names("close"), std::vector<std::string>{"/SelectRecordPage"});
  // A new picker starts with nothing chosen.
  EXPECT_FALSE(loop.callSync([&] { return app->features->history().createRecordPicker()->isContain(a); }));
}

}  // namespace
}  // namespace kestrow
