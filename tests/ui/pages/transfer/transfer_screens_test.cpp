/*
 * Runs the real transfer screens over a live core: the progress page, the send page, the receive
 * page, the PIN dialog and the receive tab. Each fixture writes state into the core's notifiers on
 * the core loop through callSync, then loads the screen's QML over its view model with load().
 * Tests wait for results with waitWithEvents, since the view models publish asynchronously, and
 * read items by object name. An answer given on a screen is checked where it lands: in the core's
 * state, in the decisions the core recorded, in events on the bus or in the view model's signals.
 */
#include <QCoreApplication>
#include <QSignalSpy>

#include "core/features/transfer/transfer_page_ops.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/logger.h"
#include "dialogs/transfer/pin_dialog_view_model.h"
#include "pages/transfer/progress_page/progress_page_view_model.h"
#include "pages/transfer/receive_page/receive_page_view_model.h"
#include "pages/transfer/receive_tab/receive_tab_view_model.h"
#include "pages/transfer/send_page/send_page_view_model.h"
#include "transfer_screen_fixture.h"

namespace kestrow::testing {
namespace {

using namespace std::chrono_literals;

// The sending peer. Only its alias differs between tests.
Device screenPeer(std::string alias = "Peer") {
  return Device{.id = "p", .ip = "127.0.0.1", .version = "2.1", .port = 1, .alias = std::move(alias)};
}

// path is set only where a test needs files that exist on disk, as send-again does.
SendingFile screenFile(std::string id, std::int64_t size, FileStatus status,
                       std::optional<std::string> path = {}) {
  return SendingFile{
      .file = FileDto{.id = id, .fileName = id + ".bin", .size = size, .fileType = FileType::other},
      .status = status,
      .path = std::move(path)};
}

class ProgressScreen : public TransferScreenTest {
 protected:
  // Unlike a full reset, this keeps any other send sessions and replaces only "s1". start, when
  // given, becomes the session's start time, from which the page derives elapsed time and speed.
  void setSession(SessionStatus status, std::vector<SendingFile> files,
                  std::optional<std::int64_t> start = {}) {
    core.loop.callSync([&] {
      SendSessions sessions = *core.sender->state();
      SendSessionState session{
          .sessionId = "s1", .status = status, .target = screenPeer(), .startTime = start};
      for (auto& f : files) session.files.insertOrAssign(f.file.id, f);
      sessions.insertOrAssign("s1", session);
      core.sender->setState(sessions);
    });
  }
  // Progress runs from 0.0 to 1.0 for one file of session "s1".
  void setProgress(const std::string& file, double value) {
    core.loop.callSync([&] { core.progress->setProgress(file, "s1", value); });
  }
  // closeOnExit decides whether back while sending asks to cancel. autoFinish turns on the closing
  // countdown.
  ProgressPageViewModel* open(bool closeOnExit, bool autoFinish) {
    auto model = std::make_unique<ProgressPageViewModel>(
        deps,
        ProgressPageViewModel::Args{.sessionId = "s1", .closeOnExit = closeOnExit, .autoFinish = autoFinish});
    auto* raw = model.get();
    vm = std::move(model);
    load("pages/transfer/progress_page/ProgressPage.qml", raw);
    raw->firstFrame();
    settle();
    return raw;
  }
};

TEST_F(ProgressScreen, a_running_send_shows_rows_bars_totals_speed_and_time_left) {
  // Started two seconds earlier by the test clock, so elapsed time and speed are fixed numbers.
  setSession(SessionStatus::sending,
             {screenFile("a", 2'000'000, FileStatus::sending), screenFile("b", 1000, FileStatus::queue)},
             clock.nowMillis() - 2000);
  setProgress("a", 0.5);
  auto* page = open(true, false);
  EXPECT_TRUE(keepAwake.held) << "the screen stays awake while the page is shown";
  // Dropping the page and then its view model must let the screen sleep again.
  const auto finishedChecks = [this] {
    view.reset();
    vm.reset();
    EXPECT_FALSE(keepAwake.held) << "a page that goes lets the screen sleep";
  };
  // The speed is published later than the totals, so the checks wait for it.
  ASSERT_TRUE(waitWithEvents([&] { return page->finishedCount() == 0 && page->speed() != ""; }));
  // 0.5 × 2,000,000 = 1,000,000 bytes sent. 1,000,000 / 1024 ≈ 976.6 KB of 2,001,000 / 1,048,576 ≈
  // 1.9 MB, and 1,000,000 bytes over 2 s / 1024 ≈ 488.3 KB/s.
  EXPECT_EQ(textOf("sessionLabel"), "Total progress (0:02)");
  EXPECT_EQ(textOf("countLine"), "Files: 0 / 2");
  EXPECT_EQ(textOf("sizeLine"), "Size: 976.6 KB / 1.9 MB");
  EXPECT_EQ(textOf("speedLine"), "Speed: 488.3 KB/s");
  EXPECT_EQ(textOf("mainButton"), "Cancel");
  ASSERT_NE(findAnywhere("fileRow1"), nullptr);
  EXPECT_TRUE(findAnywhere("fileBar")->isVisible()) << "the sending file shows its bar";
  // The page must load and lay out without any QML warning.
  EXPECT_EQ(qml.warningText(), "");
  finishedChecks();
}

TEST_F(ProgressScreen, a_session_that_ends_right_after_its_last_files_reads_finished_over_every_file) {
  setSession(SessionStatus::sending,
             {screenFile("a", 10, FileStatus::queue), screenFile("b", 10, FileStatus::queue),
              screenFile("c", 10, FileStatus::queue)});
  auto* page = open(true, false);
  ASSERT_TRUE(waitWithEvents([&] { return page->status() == "sending"; }));
  // A first tick reaches the page's progress mirror, which then holds the next one back for a frame.
  setProgress("a", 0.5);
  QCoreApplication::processEvents();
  // As the core ends a session: each file's progress and status, then the session's, in one go.
  core.loop.callSync([&] {
    for (const char* id : {"a", "b", "c"}) {
      core.progress->setProgress(id, "s1", 1.0);
      SendSessions sessions = *core.sender->state();
      auto session = *sessions.find("s1");
      auto file = *session.files.find(id);
      file.status = FileStatus::finished;
      session.files.insertOrAssign(id, file);
      sessions.insertOrAssign("s1", session);
      core.sender->setState(sessions);
    }
    SendSessions sessions = *core.sender->state();
    auto session = *sessions.find("s1");
    session.status = SessionStatus::finished;
    sessions.insertOrAssign("s1", session);
    core.sender->setState(sessions);
  });
  // Records finishedCount at the first moment the status reads finished. Reading it later would
  // hide a count that caught up only afterwards.
  int countedWhenFinished = -1;
  ASSERT_TRUE(waitWithEvents([&] {
    if (page->status() == "finished" && countedWhenFinished < 0) countedWhenFinished = page->finishedCount();
    return countedWhenFinished >= 0;
  }));
  EXPECT_EQ(countedWhenFinished, 3) << "the last files' states were held back behind the status";
}

TEST_F(ProgressScreen, auto_finish_counts_down_to_close_and_fires_the_close_of_its_own_session) {
  setSession(SessionStatus::finished, {screenFile("a", 10, FileStatus::finished)});
  setProgress("a", 1.0);
  auto* page = open(true, true);
  std::vector<std::string> closed;
  // Collects the session id of every closeTransferPage event, delivered on the GUI thread. The
  // subscription stays alive for the rest of the test.
  auto subscription = EventBusUtil::getInstance().listener(guiExecutor(), [&](const AnyEvent& e) {
    if (e.name != events::closeTransferPage) return;
    if (const auto* id = std::any_cast<std::string>(&e.payload)) closed.push_back(*id);
  });
  ASSERT_TRUE(waitWithEvents([&] { return page->finishedCount() == 1; }));
  // The countdown starts at 3 and each tick lowers it by one. Only the third tick closes the page,
  // and it names session "s1" alone.
  EXPECT_EQ(textOf("mainButton"), "Done (3)");
  page->autoFinishTick();
  EXPECT_EQ(textOf("mainButton"), "Done (2)");
  page->autoFinishTick();
  EXPECT_EQ(textOf("mainButton"), "Done (1)");
  EXPECT_TRUE(closed.empty());
  page->autoFinishTick();
  settle();
  EXPECT_EQ(closed, std::vector<std::string>{"s1"});
  // Send again stays offered after the countdown has closed the session.
  EXPECT_TRUE(findAnywhere("sendAgainButton")->isVisible());
}

TEST_F(ProgressScreen, a_session_that_ends_and_goes_away_asks_for_no_text_by_an_empty_key) {
  std::vector<std::string> emptyKeyLookups;
  // Collects messages from the "Translations" logger that report a lookup with an empty key.
  const int sink = LogRoot::addSink([&](const LogRecord& record) {
    if (record.loggerName == "Translations" && record.message.starts_with("Text \"\""))
      emptyKeyLookups.push_back(record.message);
  });
  setSession(SessionStatus::finished, {screenFile("a", 10, FileStatus::finished)});
  setProgress("a", 1.0);
  auto* page = open(true, false);
  ASSERT_TRUE(waitWithEvents([&] { return page->finishedCount() == 1; }));
  core.loop.callSync([&] {
    SendSessions sessions = *core.sender->state();
    // Removing "s1" leaves the page with no session, and its view model turns empty.
    sessions.erase("s1");
    core.sender->setState(sessions);
  });
  EXPECT_TRUE(waitWithEvents([&] { return page->empty(); }));
  settle();
  // The sink captures a local vector, so it is removed before the vector goes out of scope. The
  // message after the expectation is built only on failure, when the vector has an entry.
  LogRoot::removeSink(sink);
  EXPECT_TRUE(emptyKeyLookups.empty()) << emptyKeyLookups.front();
}

TEST_F(ProgressScreen, back_while_sending_asks_and_closing_the_sheet_without_choosing_cancels) {
  setSession(SessionStatus::sending, {screenFile("a", 10, FileStatus::sending)});
  auto* page = open(true, false);
  // askCancel is the signal the page's cancel sheet opens on.
  QSignalSpy asked(page, &ProgressPageViewModel::askCancel);
  page->back();
  settle();
  ASSERT_EQ(asked.count(), 1);
  // The sheet is found among the page's QObject children by its object name.
  auto* sheet = view->findChild<QObject*>("cancelSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->property("visible").toBool());
  QMetaObject::invokeMethod(sheet, "close");
  // The cancel removes the session, so an empty sender state is the sign the core acted.
  EXPECT_TRUE(waitWithEvents([&] {
    return core.loop.callSync([&] { return core.sender->state()->empty(); });
  })) << "a sheet closed without an answer counts as yes";
}

TEST_F(ProgressScreen, back_while_sending_without_close_on_exit_leaves_the_transfer_running) {
  setSession(SessionStatus::sending, {screenFile("a", 10, FileStatus::sending)});
  auto* page = open(false, false);
  QSignalSpy asked(page, &ProgressPageViewModel::askCancel);
  page->back();
  settle();
  // Without closeOnExit, back neither asks nor cancels, and the session keeps sending.
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(core.onlySendSession().status, SessionStatus::sending);
}

TEST_F(ProgressScreen, send_again_after_a_partial_failure_selects_every_file_with_a_path) {
  // Both files are written into the outbox so their paths exist when send again selects them.
  const auto outbox = core.outbox();
  writeFile(outbox / "a.bin", "aaaa");
  writeFile(outbox / "b.bin", "bb");
  setSession(SessionStatus::finished, {screenFile("a", 4, FileStatus::finished, (outbox / "a.bin").string()),
                                       screenFile("b", 2, FileStatus::failed, (outbox / "b.bin").string())});
  auto* page = open(true, false);
  ASSERT_TRUE(page->showSendAgain());
  // The finished file and the failed file both carry a path, so both are selected, and the home
  // tab switches to send.
  page->sendAgain();
  ASSERT_TRUE(waitWithEvents(
      [&] { return core.loop.callSync([&] { return core.selection->state()->size() == 2; }); }));
  EXPECT_EQ(core.loop.callSync([&] { return core.app->home->controller().state()->currentTab; }),
            HomeTab::send);
}

// --- Send page --------------------------------------------------------------------------------

class SendScreen : public TransferScreenTest {};

TEST_F(SendScreen, waiting_shows_the_hint_and_cancel_and_only_its_own_close_event_cancels_it) {
  core.loop.callSync([&] {
    SendSessions sessions;
    // A session with no status set, which the page shows as waiting.
    sessions.insertOrAssign("s1", SendSessionState{.sessionId = "s1", .target = screenPeer("Laptop")});
    core.sender->setState(sessions);
  });
  vm = std::make_unique<SendPageViewModel>(deps, "s1", true);
  load("pages/transfer/send_page/SendPage.qml", vm.get());
  ASSERT_TRUE(waitWithEvents([&] { return textOf("statusLine") != ""; }));
  EXPECT_EQ(textOf("statusLine"),
            "Waiting for the other party to receive the file, please do not exit the page");
  EXPECT_EQ(textOf("sendPageButton"), "Cancel");
  EXPECT_EQ(findAnywhere("targetTile")->property("name").toString(), "Laptop");

  // An event naming another session must leave "s1" alone.
  EventBusUtil::getInstance().fire(AnyEvent{events::closeTransferPage, std::string("another")});
  settle();
  EXPECT_FALSE(core.loop.callSync([&] { return core.sender->state()->empty(); }));
  EventBusUtil::getInstance().fire(AnyEvent{events::closeTransferPage, std::string("s1")});
  EXPECT_TRUE(
      waitWithEvents([&] { return core.loop.callSync([&] { return core.sender->state()->empty(); }); }));
  settle();
  // The page takes the sessions at most once a frame: the last change may wait for the next one.
  EXPECT_TRUE(waitWithEvents([&] { return !findAnywhere("lowerPart")->isVisible(); }));
  // Once the session is gone, the lower part hides while the device tiles stay.
  EXPECT_TRUE(findAnywhere("targetTile")->isVisible()) << "the device row stays until the page goes";
}

TEST_F(SendScreen, a_refusal_turns_the_line_and_the_button) {
  core.loop.callSync([&] {
    SendSessions sessions;
    // A declined session, with no target device set.
    sessions.insertOrAssign("s1", SendSessionState{.sessionId = "s1", .status = SessionStatus::declined});
    core.sender->setState(sessions);
  });
  vm = std::make_unique<SendPageViewModel>(deps, "s1", true);
  load("pages/transfer/send_page/SendPage.qml", vm.get());
  ASSERT_TRUE(waitWithEvents([&] { return textOf("statusLine") != ""; }));
  EXPECT_EQ(textOf("statusLine"), "The recipient has rejected the request.");
  EXPECT_EQ(textOf("sendPageButton"), "Close");
}

// --- Receive page -----------------------------------------------------------------------------

class ReceiveScreen : public TransferScreenTest {
 protected:
  void offer(std::vector<FileDto> files) {
    // Sets up one receive session "r1" from "Phone" and gives its files to the receive selection.
    // The callback records each answer on the core loop and returns true.
    core.loop.callSync([&] {
      ServerState server;
      ReceiveSessionState session{.sessionId = "r1", .sender = screenPeer("Phone")};
      session.sender.deviceModel = "Pixel";
      for (auto& f : files) session.files.insertOrAssign(f.id, ReceivingFile{.file = f});
      server.session = session;
      core.server->setState(server);
      core.receiveSelection->setFiles(files);
      // The offer waits on the core for the person's answer, which the page posts there.
      core.offerAnswer = e2e::KestrowInstance::OfferAnswer::leaveWaiting;
      core.app->transfer().receiveFlow().offerAwaitsDecision("r1", std::nullopt, [this](OfferDecision d) {
        decisions.push_back(std::move(d));
        return true;
      });
    });
  }
  // What the core heard from the page, once it has heard it.
  std::vector<OfferDecision> heard() {
    // Waits for the first answer, then copies the list on the core loop, where it is written. If
    // none arrives, the list comes back empty and the caller's comparison fails.
    waitWithEvents([&] { return core.loop.callSync([&] { return !decisions.empty(); }); });
    return core.loop.callSync([&] { return decisions; });
  }
  ReceivePageViewModel* open(int height = 740) {
    // Every URL the page asks to open is recorded in opened instead.
    auto model =
        std::make_unique<ReceivePageViewModel>(deps, "r1", [this](const QUrl& url) { opened << url; });
    auto* raw = model.get();
    vm = std::move(model);
    // The window is resized before the page loads, so the page lays out at that height from the
    // start.
    window.resize(1080, height);
    load("pages/transfer/receive_page/ReceivePage.qml", raw);
    // Waits until the view model has found session "r1".
    waitWithEvents([&] { return !raw->empty(); });
    settle();
    return raw;
  }
  QList<QUrl> opened;
  // Written and read only on the core loop, through callSync.
  std::vector<OfferDecision> decisions;  // on the core loop
};

TEST_F(ReceiveScreen, an_offer_of_files_shows_the_sender_and_accept_answers_every_file) {
  offer({FileDto{.id = "a", .fileName = "a.jpg", .size = 3},
         FileDto{.id = "b", .fileName = "b.txt", .size = 4}});
  auto* page = open();
  QSignalSpy answered(page, &ReceivePageViewModel::answered);
  EXPECT_EQ(textOf("senderName"), "Phone");
  EXPECT_EQ(textOf("subtitle"), "wants to send you 2 files");
  EXPECT_FALSE(findAnywhere("messageBox")->isVisible());
  click("acceptButton");
  ASSERT_EQ(answered.count(), 1) << "the page closes";
  // Accept answers with each file's id mapped to its file name, in the order of the offer.
  EXPECT_EQ(heard(), (std::vector<OfferDecision>{OrderedMap<std::string>{{"a", "a.jpg"}, {"b", "b.txt"}}}));
}

TEST_F(ReceiveScreen, files_left_out_of_an_accept_are_not_taken_and_leaving_out_all_declines) {
  const std::vector<FileDto> files = {FileDto{.id = "a", .fileName = "a.jpg", .size = 3},
                                      FileDto{.id = "b", .fileName = "b.txt", .size = 4}};
  for (const auto& [leftOut, decision] : std::vector<std::pair<std::vector<std::string>, OfferDecision>>{
           {{"b"}, OrderedMap<std::string>{{"a", "a.jpg"}}}, {{"a", "b"}, std::nullopt}}) {
    // Cleared before each offer so heard() sees only this round's answer.
    core.loop.callSync([&] { decisions.clear(); });
    offer(files);
    // Calls the transfer operations directly, with no page loaded.
    postToTransfer(deps, [ids = leftOut](TransferPageOps& ops) { ops.acceptOffer("r1", ids); });
    EXPECT_EQ(heard(), std::vector<OfferDecision>{decision});
  }
}

TEST_F(ReceiveScreen, every_answer_reaches_the_core_as_what_the_person_chose) {
  const FileDto text{.id = "t", .fileName = "t.txt", .size = 3, .fileType = FileType::text, .preview = "hi"};
  const struct {
    const char* button;
    bool message;
    OfferDecision decision;
  } cases[] = {
      {"declineButton", false, std::nullopt},
      {"copyChip", true, OrderedMap<std::string>{}},
      {"closeMessageButton", true, OrderedMap<std::string>{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    core.loop.callSync([&] { decisions.clear(); });
    // Each case offers again and opens a new page, which replaces the previous page and view
    // model.
    offer({c.message ? text : FileDto{.id = "a", .fileName = "a.jpg", .size = 3}});
    auto* page = open();
    QSignalSpy answered(page, &ReceivePageViewModel::answered);
    click(c.button);
    ASSERT_EQ(answered.count(), 1) << "the page closes";
    EXPECT_EQ(heard(), std::vector<OfferDecision>{c.decision});
  }
}

TEST_F(ReceiveScreen, a_link_is_shown_on_its_button_and_open_takes_the_text) {
  offer({FileDto{.id = "t",
                 .fileName = "t.txt",
                 .size = 3,
                 .fileType = FileType::text,
                 .preview = "https://example.org/x"}});
  auto* page = open();
  QSignalSpy answered(page, &ReceivePageViewModel::answered);
  // The link is taken from the text file's preview.
  EXPECT_EQ(textOf("subtitle"), "sent you a link:");
  EXPECT_NE(textOf("openLinkButton").find("https://example.org/x"), std::string::npos);
  // Opening hands the link to the callback and answers with an empty map.
  click("openLinkButton");
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front().toString().toStdString(), "https://example.org/x");
  ASSERT_EQ(answered.count(), 1);
  EXPECT_EQ(heard(), std::vector<OfferDecision>{OrderedMap<std::string>{}})
      << "an empty choice: the sender hears 204";
}

TEST_F(ReceiveScreen, a_text_that_is_not_strictly_a_web_address_has_no_open_button) {
  offer({FileDto{.id = "t",
                 .fileName = "t.txt",
                 .size = 3,
                 .fileType = FileType::text,
                 .preview = "javascript:alert(1)"}});
  open();
  EXPECT_EQ(textOf("subtitle"), "sent you a message:");
  EXPECT_FALSE(findAnywhere("openLinkButton")->isVisible());
  EXPECT_EQ(textOf("messageText"), "javascript:alert(1)");
  // 0 is Text.PlainText, so markup in a peer's text is never rendered.
  EXPECT_EQ(findAnywhere("messageText")->property("textFormat").toInt(), 0) << "peer text stays plain";
}

TEST_F(ReceiveScreen, a_text_in_a_low_window_hides_the_device_image_and_shrinks_the_name) {
  // 600 is the threshold: at 599 the image hides and the name is 32 px, at 600 the image shows and
  // the name is 34 px.
  for (auto [height, image, size] : {std::tuple{599, false, 32}, std::tuple{600, true, 34}}) {
    SCOPED_TRACE(height);
    offer({FileDto{.id = "t", .fileName = "t.txt", .size = 3, .fileType = FileType::text, .preview = "hi"}});
    open(height);
    EXPECT_EQ(findAnywhere("senderImage")->isVisible(), image);
    EXPECT_EQ(findAnywhere("senderName")->property("font").value<QFont>().pixelSize(), size);
  }
}

TEST_F(ReceiveScreen, a_withdrawn_offer_shows_the_cancel_and_close_ends_the_session) {
  offer({FileDto{.id = "a", .fileName = "a.jpg", .size = 3}});
  auto* page = open();
  core.loop.callSync([&] {
    ServerState server = **core.server->state();
    // The sender withdraws the offer after the page is shown.
    server.session->status = SessionStatus::canceledBySender;
    core.server->setState(server);
  });
  ASSERT_TRUE(waitWithEvents([&] { return page->canceled(); }));
  settle();
  // Once cancelled, the accept and decline buttons hide.
  EXPECT_FALSE(findAnywhere("answerRow")->isVisible());
  click("closeCanceledButton");
  // Close clears the receive session from the core.
  EXPECT_TRUE(waitWithEvents([&] { return !core.receiveSession(); }));
}

TEST_F(ReceiveScreen, a_page_whose_offer_is_gone_closes_itself) {
  offer({FileDto{.id = "a", .fileName = "a.jpg", .size = 3}});
  auto* page = open();
  QSignalSpy answered(page, &ReceivePageViewModel::answered);
  // The withdrawn offer gave way to the next sender's.
  core.loop.callSync([&] {
    ServerState server = **core.server->state();
    // A new session id means the page's offer "r1" no longer exists.
    server.session->sessionId = "r2";
    core.server->setState(server);
  });
  EXPECT_TRUE(waitWithEvents([&] { return answered.count() == 1; }))
      << "the empty page stays over the window";
}

// --- PIN dialog -------------------------------------------------------------------------------

class PinScreen : public TransferScreenTest {};

TEST_F(PinScreen, only_four_digits_leave_the_dialog) {
  // invalidPinShown shows the line about a wrong PIN, and hideDigits hides what is typed.
  auto model =
      std::make_unique<PinDialogViewModel>(PinDialogArgs{.invalidPinShown = true, .hideDigits = true});
  auto* pin = model.get();
  vm = std::move(model);
  load("dialogs/transfer/PinDialog.qml", pin);
  QSignalSpy answered(pin, &PinDialogViewModel::answered);
  EXPECT_TRUE(findAnywhere("invalidPin")->isVisible());
  auto* field = findAnywhere("pinField");
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  // The letter is refused, so "1a2" types "12".
  for (char c : std::string("1a2")) QTest::keyClick(&window, c);
  settle();
  EXPECT_EQ(field->property("text").toString(), "12") << "letters are not typed";
  // Two digits are not enough to confirm, and the dialog shows the error instead of answering.
  click("pinConfirm");
  EXPECT_EQ(textOf("pinError"), "Please enter a 4-digit number");
  field->forceActiveFocus();
  // Only "3" and "4" fit after "12". The dialog takes four digits at most, so "5" and "6" are
  // refused.
  for (char c : std::string("3456")) QTest::keyClick(&window, c);
  settle();
  EXPECT_EQ(field->property("text").toString(), "1234") << "a fifth digit is refused";
  // Return confirms the full PIN, and answered carries it as its first argument.
  QTest::keyClick(&window, Qt::Key_Return);
  ASSERT_EQ(answered.count(), 1);
  EXPECT_EQ(answered.front().front().toString(), "1234");
}

TEST_F(PinScreen, a_tap_outside_gives_up_so_the_sender_stops_waiting) {
  // Empty arguments: no invalid-PIN line is shown.
  vm = std::make_unique<PinDialogViewModel>(QVariantMap{});
  load("dialogs/transfer/PinDialog.qml", vm.get());
  EXPECT_FALSE(findAnywhere("invalidPin")->isVisible()) << "the first ask shows no invalid-PIN line";
  // The view is a QML object, so its rejected signal is watched by signature string.
  QSignalSpy dismissed(view.get(), SIGNAL(rejected()));
  // The point (10, 10) lies outside the dialog, in the window's top-left corner.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(waitWithEvents([&] { return dismissed.count() >= 1; }));
}

// --- Receive tab ------------------------------------------------------------------------------

class ReceiveTabScreen : public TransferScreenTest {};

TEST_F(ReceiveTabScreen, shows_the_running_nickname_and_the_details_behind_the_info_button) {
  // The server is started so a port can be read from its state.
  core.startServer(false);
  const auto port = std::to_string(core.loop.callSync([&] { return (*core.server->state())->port; }));
  auto model = std::make_unique<ReceiveTabViewModel>(deps);
  auto* tab = model.get();
  vm = std::move(model);
  ASSERT_NE(load("pages/transfer/receive_tab/ReceiveTab.qml", tab), nullptr);
  // The port reads "-" until the view model has the server's state.
  ASSERT_TRUE(waitWithEvents([&] { return tab->detailPort() != "-"; }));
  settle();
  EXPECT_EQ(textOf("nickname"), "Desk");
  // The details stay hidden until the info button is clicked.
  EXPECT_FALSE(findAnywhere("detailsCard")->isVisible());
  click("infoButton");
  ASSERT_TRUE(waitWithEvents([&] { return findAnywhere("detailsCard")->isVisible(); }));
  EXPECT_EQ(textOf("detailPort"), port);
  EXPECT_EQ(textOf("detailAlias"), "Desk");
  // Hiding the tab's view resets showAdvanced, so the details are hidden on return.
  qobject_cast<QQuickItem*>(view.get())->setVisible(false);
  EXPECT_FALSE(tab->showAdvanced()) << "leaving the tab hides the details";
}

TEST_F(ReceiveTabScreen, says_that_someone_guesses_the_pin_while_strangers_are_refused) {
  core.startServer(false);
  auto model = std::make_unique<ReceiveTabViewModel>(deps);
  auto* tab = model.get();
  vm = std::move(model);
  ASSERT_NE(load("pages/transfer/receive_tab/ReceiveTab.qml", tab), nullptr);
  // Rewrites the server state with the given count of devices that sent a wrong PIN.
  const auto guessers = [&](std::int64_t count) {
    core.loop.callSync([&] {
      ServerState server = **core.server->state();
      server.pinGuessers = count;
      core.server->setState(server);
    });
  };
  settle();
  EXPECT_FALSE(findAnywhere("pinGuessingLine")->isVisible());
  // 20 guessing devices show the line with that count. Back at 0 the line hides again.
  guessers(20);
  ASSERT_TRUE(waitWithEvents([&] { return findAnywhere("pinGuessingLine")->isVisible(); }));
  EXPECT_EQ(
      textOf("pinGuessingLine"),
      "Wrong PINs came from 20 devices. For a few minutes only favourites and devices that sent the right "
      "PIN before can send to you.");
  guessers(0);
  EXPECT_TRUE(waitWithEvents([&] { return !findAnywhere("pinGuessingLine")->isVisible(); }));
}

}  // namespace
}  // namespace kestrow::testing
