/*
 * Tests the view models behind the transfer pages: the progress page with its speed, time left,
 * totals, count-down and back navigation, plus the receive page, the send page, PIN entry and the
 * receive tab. Helpers build sessions and progress maps by hand, and a FakeClock makes elapsed
 * time exact. The in-place test walks one session through a whole run on both sides and checks, at
 * each step, that summarize and row over a ProgressSource match compute over the whole session.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/features/transfer/progress_page_model.h"
#include "core/features/transfer/transfer_screen_models.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;

// One MiB, 1048576 bytes.
constexpr std::int64_t mb = 1024 * 1024;

// The file name is always the id plus ".bin", and the status defaults to queue.
ProgressFile progressFile(std::string id, std::int64_t size, FileStatus status = FileStatus::queue,
                          std::optional<std::string> path = std::nullopt) {
  return ProgressFile{.id = id, .name = id + ".bin", .size = size, .status = status, .path = std::move(path)};
}

ProgressSession sending(std::vector<ProgressFile> files, std::optional<std::int64_t> start = std::nullopt) {
  return ProgressSession{.side = TransferSide::sending,
                         .status = SessionStatus::sending,
                         .files = std::move(files),
                         .startTime = start};
}

// Builds a ProgressState holding a single session whose map sends each file id to its fraction
// done.
ProgressState progressOf(const std::string& session, std::vector<std::pair<std::string, double>> values) {
  ProgressState state;
  auto files = std::make_shared<ProgressState::FileProgress>();
  for (auto& [id, value] : values) files->insertOrAssign(id, value);
  state.sessions[session] = files;
  return state;
}

// --- Progress page ----------------------------------------------------------------------------

TEST(ProgressPage, speed_and_time_left_appear_only_past_the_threshold_and_never_divide_by_zero) {
  struct Case {
    const char* name;
    double progress;         // of one 10 MiB file
    std::int64_t elapsedMs;  // since the session's start
    std::optional<std::string> speed;
    std::string timeLeft;
  };
  // Worked numbers for one 10 MiB file. 0.04 of it is about 419430 bytes, below 512000, so there
  // is no speed. Half of it is 5 MiB in 5 s, or 1 MiB/s shown as "1.0 MB", and the remaining 5 MiB
  // at that rate gives "0:05". With no time elapsed there is no speed and the time left is "-".
  const std::vector<Case> cases = {
      {"below 512000 bytes: no speed, no time", 0.04, 1000, std::nullopt, "-"},
      {"past it: speed and time left", 0.5, 5000, "1.0 MB", "0:05"},
      {"no time has passed: no speed line", 0.5, 0, std::nullopt, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    ProgressPageModel model("s", true, false, clock);
    // Backdating the start by elapsedMs from the fake clock's now makes the elapsed time exact.
    const auto session = sending({progressFile("a", 10 * mb)}, clock.nowMillis() - c.elapsedMs);
    model.takeFiles(session);
    const auto view = model.compute(session, progressOf("s", {{"a", c.progress}}));
    EXPECT_EQ(view.speed, c.speed);
    EXPECT_EQ(view.labelDetail, c.timeLeft);
    EXPECT_EQ(view.labelKey, "progressPage.total.title.sending");
  }
}

TEST(ProgressPage, time_left_is_recomputed_at_most_once_a_second) {
  FakeClock clock;
  ProgressPageModel model("s", true, false, clock);
  const auto session = sending({progressFile("a", 10 * mb)}, clock.nowMillis() - 5000);
  model.takeFiles(session);
  EXPECT_EQ(model.compute(session, progressOf("s", {{"a", 0.5}})).labelDetail, "0:05");
  // At 5999 ms the 0.9 figure would give a different estimate, but the cached text stays. At 6000
  // ms, 9 MiB in 6 s is 1.5 MiB/s, so the last MiB takes about 0.67 s and shows "0:00".
  clock.advance(999ms);
  // Much faster now, yet the text stays until a second has passed.
  EXPECT_EQ(model.compute(session, progressOf("s", {{"a", 0.9}})).labelDetail, "0:05");
  clock.advance(1ms);
  EXPECT_EQ(model.compute(session, progressOf("s", {{"a", 0.9}})).labelDetail, "0:00");
}

TEST(ProgressPage, totals_count_what_was_not_skipped_when_the_list_was_taken) {
  FakeClock clock;
  ProgressPageModel model("s", true, false, clock);
  // Before takeFiles the total size is "-".
  const auto before = model.compute(sending({progressFile("a", 1000)}), {});
  EXPECT_EQ(before.totalSize, "-") << "nothing taken yet";
  // b is skipped when the list is taken, so it leaves the totals but keeps its row. The totals are
  // a and c, 1000 + 1000 bytes. Current is a at 1.0 plus c at 0.5, 1500 bytes, giving progress
  // 1500 / 2000 = 0.75. a is marked finished after takeFiles and still counts as finished.
  auto session = sending(
      {progressFile("a", 1000), progressFile("b", 3000, FileStatus::skipped), progressFile("c", 1000)});
  model.takeFiles(session);
  session.files[0].status = FileStatus::finished;
  const auto view = model.compute(session, progressOf("s", {{"a", 1.0}, {"c", 0.5}}));
  EXPECT_EQ(view.countedTotal, 2);
  EXPECT_EQ(view.finishedCount, 1);
  EXPECT_EQ(view.totalSize, "2.0 KB");
  EXPECT_EQ(view.currentSize, "1.5 KB");
  EXPECT_DOUBLE_EQ(view.totalProgress, 0.75);
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[1].file.status, FileStatus::skipped);
}

TEST(ProgressPage, auto_finish_counts_three_two_one_then_closes_only_when_every_counted_file_is_done) {
  FakeClock clock;
  ProgressPageModel model("s", true, true, clock);
  auto session = sending({progressFile("a", 10), progressFile("b", 10)});
  model.takeFiles(session);
  session.status = SessionStatus::finished;
  // The count-down starts at 3 once the session is finished with auto-finish on.
  EXPECT_EQ(model.compute(session, {}).countdown, 3);
  // A tick argument of 1 against two counted files returns waiting and leaves the count-down at 3.
  // Each tick of 2 counts down, 3 to 2 to 1, and the tick after 1 returns close.
  EXPECT_EQ(model.tick(1), ProgressPageModel::Tick::waiting) << "one file is not at 1 yet";
  EXPECT_EQ(model.countdown(), 3);
  EXPECT_EQ(model.tick(2), ProgressPageModel::Tick::countedDown);
  EXPECT_EQ(model.compute(session, {}).countdown, 2);
  EXPECT_EQ(model.tick(2), ProgressPageModel::Tick::countedDown);
  EXPECT_EQ(model.compute(session, {}).countdown, 1);
  EXPECT_EQ(model.tick(2), ProgressPageModel::Tick::close);

  // Without auto-finish there is no count-down and the finished button is done. While sending, the
  // button is cancel and no count-down shows even with auto-finish.
  ProgressPageModel manual("s", true, false, clock);
  EXPECT_EQ(manual.compute(session, {}).countdown, std::nullopt) << "no count-down without auto-finish";
  EXPECT_EQ(manual.compute(session, {}).mainButtonKey, "general.done");
  session.status = SessionStatus::sending;
  EXPECT_EQ(model.compute(session, {}).mainButtonKey, "general.cancel");
  EXPECT_EQ(model.compute(session, {}).countdown, std::nullopt);
}

TEST(ProgressPage, back_navigation_follows_close_on_exit_and_the_status) {
  struct Case {
    std::optional<SessionStatus> status;
    bool closeOnExit;
    BackStep step;
  };
  using S = SessionStatus;
  // No session always leaves. Sending asks first only with closeOnExit. finishedWithErrors ends
  // the session before leaving only with closeOnExit. Finished ends it before leaving either way,
  // and the cancel rows shown do the same.
  const std::vector<Case> cases = {
      {std::nullopt, true, BackStep::leave},
      {std::nullopt, false, BackStep::leave},
      {S::sending, true, BackStep::askThenEnd},
      {S::sending, false, BackStep::leave},
      {S::finishedWithErrors, true, BackStep::endThenLeave},
      {S::finishedWithErrors, false, BackStep::leave},
      {S::finished, true, BackStep::endThenLeave},
      {S::finished, false, BackStep::endThenLeave},
      {S::canceledBySender, false, BackStep::endThenLeave},
      {S::canceledByReceiver, true, BackStep::endThenLeave},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status ? enumName(*c.status) : "none") +
                 (c.closeOnExit ? " closeOnExit" : ""));
    EXPECT_EQ(ProgressPageModel::backStep(c.status, c.closeOnExit), c.step);
  }
  EXPECT_EQ(ProgressPageModel::sessionEnd(S::sending), SessionEnd::cancel);
  EXPECT_EQ(ProgressPageModel::sessionEnd(S::finished), SessionEnd::close);
}

TEST(ProgressPage, send_again_after_a_partial_failure_takes_every_file_of_the_session_once) {
  FakeClock clock;
  ProgressPageModel model("s", true, false, clock);
  // a and c share the path /d/a, so only a, the first, is taken. b is taken even though it failed.
  // m has no path and is dropped. The result keeps session order, and lastModified is 0.
  auto session = sending(
      {progressFile("a", 10, FileStatus::finished, "/d/a"), progressFile("b", 20, FileStatus::failed, "/d/b"),
       progressFile("c", 30, FileStatus::finished, "/d/a"), progressFile("m", 5, FileStatus::finished)});
  session.status = SessionStatus::finishedWithErrors;
  const auto files = model.sendAgainFiles(session);
  ASSERT_EQ(files.size(), 2u) << "a text without a path is left out, a path is taken once";
  EXPECT_EQ(files[0], (FileInfo{.name = "a.bin", .size = 10, .uri = "/d/a", .lastModified = 0}));
  EXPECT_EQ(files[1].uri, "/d/b");
}

TEST(ProgressPage, a_page_follows_its_own_session_and_never_another_one) {
  ServerState server;
  server.session = ReceiveSessionState{.sessionId = "incoming", .status = SessionStatus::sending};
  SendSessions sends;
  sends.insertOrAssign("outgoing",
                       SendSessionState{.sessionId = "outgoing", .status = SessionStatus::finished});
  // The lookup is by id across the receive session in the server state and the send sessions; an
  // id found in neither gives an empty result.
  const auto receiving = findProgressSession(server, sends, "incoming");
  ASSERT_TRUE(receiving);
  EXPECT_EQ(receiving->side, TransferSide::receiving);
  const auto sendingPage = findProgressSession(server, sends, "outgoing");
  ASSERT_TRUE(sendingPage) << "a send page must not switch to the running incoming session";
  EXPECT_EQ(sendingPage->side, TransferSide::sending);
  EXPECT_EQ(sendingPage->status, SessionStatus::finished);
  EXPECT_FALSE(findProgressSession(server, sends, "gone"));
}

TEST(ProgressPage, a_finished_session_offers_view_on_the_receiving_side_and_send_again_on_the_sending_side) {
  FakeClock clock;
  ProgressPageModel model("s", true, false, clock);
  for (auto side : {TransferSide::receiving, TransferSide::sending}) {
    // View shows only for a finished receive and send again only for a finished send;
    // finishedWithErrors shows neither.
    for (auto status : {SessionStatus::finished, SessionStatus::finishedWithErrors}) {
      ProgressSession session{.side = side, .status = status};
      const auto view = model.compute(session, {});
      const bool finished = status == SessionStatus::finished;
      EXPECT_EQ(view.showView, finished && side == TransferSide::receiving);
      EXPECT_EQ(view.showSendAgain, finished && side == TransferSide::sending);
    }
  }
  // A missing session yields an empty view.
  EXPECT_TRUE(model.compute(std::nullopt, {}).empty);
}

TEST(ProgressPage, the_warning_not_to_leave_holds_only_while_the_transfer_runs) {
  FakeClock clock;
  ProgressPageModel model("s", true, false, clock);
  using S = SessionStatus;
  // transferRunning is true for waiting and sending only, and false for every ended or refused
  // status.
  for (auto status : {S::waiting, S::sending, S::finished, S::finishedWithErrors, S::canceledBySender,
                      S::canceledByReceiver, S::declined}) {
    ProgressSession session{.status = status};
    EXPECT_EQ(model.compute(session, {}).transferRunning, status == S::waiting || status == S::sending)
        << enumName(status);
  }
}

TEST(ProgressPage, files_stopped_by_a_cancel_show_the_cancel_and_earlier_failures_keep_their_error) {
  for (auto status : {SessionStatus::canceledByReceiver, SessionStatus::canceledBySender}) {
    SCOPED_TRACE(std::string(enumName(status)));
    FakeClock clock;
    ProgressPageModel model("s", true, false, clock);
    auto failed = [](ProgressFile f, std::string error) {
      f.status = FileStatus::failed;
      f.errorMessage = std::move(error);
      return f;
    };
    // The session's files are one finished, one failed on its own, one running, one queued and one
    // skipped.
    auto session = sending({progressFile("done", 10, FileStatus::finished),
                            failed(progressFile("broken", 10), "Disk full"),
                            progressFile("running", 10, FileStatus::sending), progressFile("waiting", 10),
                            progressFile("skipped", 10, FileStatus::skipped)});
    model.takeFiles(session);
    // This compute sees "broken" fail while the session still runs, so after the cancel it is kept
    // apart from the files the cancel stopped.
    model.compute(session, {});  // seen while running: "broken" failed on its own

    // The cancel fails the running upload after the session was marked.
    session.status = status;
    // The running file then fails with the cancel's own error text.
    session.files[2] = failed(session.files[2], "Operation canceled");
    const auto view = model.compute(session, {});
    ASSERT_EQ(view.rows.size(), 5u);
    struct Expected {
      bool canceled;
      std::string stateKey;
      std::optional<std::string> error;
    };
    const std::string cancelKey = ProgressPageModel::labelKey(status);
    // The running and queued rows are marked canceled and show the status's cancel key, and the
    // running row's cancel error is not shown. "broken" keeps "Disk full", while the done and
    // skipped rows keep their own keys.
    const std::vector<Expected> expected = {
        {false, "general.done", std::nullopt},    {false, "general.error", "Disk full"},
        {true, cancelKey, std::nullopt},          {true, cancelKey, std::nullopt},
        {false, "general.skipped", std::nullopt},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(view.rows[i].file.id);
      EXPECT_EQ(view.rows[i].canceled, expected[i].canceled);
      EXPECT_EQ(ProgressPageModel::rowStateKey(view.rows[i], status), expected[i].stateKey);
      EXPECT_EQ(view.rows[i].file.errorMessage, expected[i].error);
    }
  }
}

// The page reads its figures in place and makes only the rows its list shows (a session may hold
// thousands of files): at every step of a session, on either side, that shows what the whole session
// computed at once shows.
TEST(ProgressPage, reading_the_session_in_place_shows_what_the_whole_session_shows) {
  for (const auto side : {TransferSide::sending, TransferSide::receiving}) {
    SCOPED_TRACE(side == TransferSide::sending ? "sending" : "receiving");
    FakeClock clock;
    // Two models on one clock: whole is driven through compute, inPlace through summarize and row,
    // so any difference comes from the reading path.
    ProgressPageModel whole("s", true, false, clock), inPlace("s", true, false, clock);
    std::optional<ServerState> server = ServerState{};
    SendSessions sends;
    ProgressState progress;
    const std::vector<std::string> ids = {"a", "b", "c", "d"};
    if (side == TransferSide::sending) {
      SendSessionState session{.sessionId = "s", .status = SessionStatus::waiting};
      for (const auto& id : ids)
        session.files.insertOrAssign(
            id, SendingFile{.file = FileDto{.id = id, .fileName = id + ".bin", .size = mb},
                            .path = "/out/" + id + ".bin"});
      sends.insertOrAssign("s", session);
    } else {
      ReceiveSessionState session{
          .sessionId = "s", .status = SessionStatus::waiting, .destinationDirectory = "/in"};
      for (const auto& id : ids)
        session.files.insertOrAssign(
            id, ReceivingFile{.file = FileDto{.id = id, .fileName = id + ".bin", .size = mb}});
      server->session = session;
    }
    const auto setStatus = [&](SessionStatus status) {
      if (side == TransferSide::sending) sends.find("s")->status = status;
      if (side == TransferSide::receiving) server->session->status = status;
    };
    // On the receiving side a finished file also gets a path under /in, the way the session's
    // destination would set it.
    const auto setFile = [&](const std::string& id, FileStatus status,
                             std::optional<std::string> error = {}) {
      if (side == TransferSide::sending) {
        auto* file = sends.find("s")->files.find(id);
        file->status = status;
        file->errorMessage = std::move(error);
      } else {
        auto* file = server->session->files.find(id);
        file->status = status;
        file->errorMessage = std::move(error);
        if (status == FileStatus::finished) file->path = "/in/" + id + ".bin";
      }
    };
    const auto setProgress = [&](std::vector<std::pair<std::string, double>> values) {
      progress = progressOf("s", std::move(values));
    };
    const auto expectSame = [&](const char* step) {
      SCOPED_TRACE(step);
      // std::exchange moves the rows out of the whole-session view, so the summary compares
      // without them and each row is then checked against row(source, i).
      auto expected = whole.compute(findProgressSession(server, sends, "s"), progress);
      const ProgressSource source(server, sends, progress, "s");
      const auto rows = std::exchange(expected.rows, {});
      const auto view = inPlace.summarize(source);
      EXPECT_EQ(view, expected);
      // A page whose session is gone shows no list.
      ASSERT_EQ(view.empty ? 0 : inPlace.rowCount(), rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(inPlace.row(source, i), rows[i]) << i;
    };

    expectSame("before the first frame");
    // d is skipped before either model takes the list, so both leave it out of the totals.
    setFile("d", FileStatus::skipped);
    whole.takeFiles(findProgressSession(server, sends, "s"));
    inPlace.takeFiles(findProgressSession(server, sends, "s"));
    expectSame("waiting");
    setStatus(SessionStatus::sending);
    if (side == TransferSide::sending) sends.find("s")->startTime = clock.nowMillis();
    if (side == TransferSide::receiving) server->session->startTime = clock.nowMillis();
    setFile("a", FileStatus::sending);
    setProgress({{"a", 0.5}});
    // After 2 s the first file is half of 1 MiB, 524288 bytes, which is past the 512000 threshold
    // for speed.
    clock.advance(2s);
    expectSame("the first file half-way, past the speed threshold");
    setFile("a", FileStatus::finished);
    setFile("b", FileStatus::failed, "Disk full");
    setFile("c", FileStatus::sending);
    setProgress({{"a", 1.0}, {"b", 0.2}, {"c", 0.3}});
    // A further 1.5 s passes, more than the one-second gap, so the time left is computed again on
    // both models.
    clock.advance(1500ms);
    expectSame("one done, one failed on its own, one running");
    // The map is rebuilt with a different key order and without b, so both paths must look files
    // up by id rather than by position.
    setProgress({{"c", 0.6}, {"a", 1.0}});
    expectSame("the progress map started anew, in another order");
    setStatus(SessionStatus::canceledByReceiver);
    setFile("c", FileStatus::failed, "Operation canceled");
    setProgress({});
    expectSame("cancelled, its progress gone");
    // Removing the session from its side leaves both models with nothing to find.
    if (side == TransferSide::sending) sends.erase("s");
    if (side == TransferSide::receiving) server->session.reset();
    expectSame("gone");
  }
}

// --- Receive page -----------------------------------------------------------------------------

TEST(ReceivePage, a_peer_text_is_a_link_only_when_it_is_strictly_a_web_address) {
  // Only text that is entirely an http or https address with two slashes and a host counts. A bare
  // scheme, a missing slash, an empty host, another scheme or any surrounding text is refused.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org/a?b=c", true},
      {"http://192.168.1.5:8080/", true},
      {"https", false},
      {"https:/example.org", false},
      {"http:example.org", false},
      {"httpsfoo://example.org", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"see https://example.org", false},
      {"https://example.org and more", false},
  };
  for (const auto& [text, link] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(strictWebLink(text).has_value(), link);
  }
}

// Builds a server state holding one receive session r1 from a sender with fingerprint F1 and alias
// Peer, with each file keyed by its id.
ServerState offer(std::vector<FileDto> files, SessionStatus status = SessionStatus::waiting) {
  ServerState server;
  ReceiveSessionState session{.sessionId = "r1", .status = status};
  session.sender = Device{.fingerprint = "F1", .alias = "Peer", .deviceType = DeviceType::mobile};
  for (auto& f : files) session.files.insertOrAssign(f.id, ReceivingFile{.file = f});
  server.session = session;
  return server;
}

// Each file takes its id as its name and has a size of 1.
FileDto dto(std::string id, FileType type, std::optional<std::string> preview = std::nullopt) {
  return FileDto{.id = id, .fileName = id, .size = 1, .fileType = type, .preview = std::move(preview)};
}

TEST(ReceivePage, one_text_with_preview_is_a_message_and_anything_else_a_file_offer) {
  struct Case {
    const char* name;
    std::vector<FileDto> files;
    std::optional<std::string> message;
    int count;
  };
  // Only a single text file with a preview becomes a message. A text with no preview, or a text
  // among other files, is a file offer counted by its files.
  const std::vector<Case> cases = {
      {"one text with preview", {dto("t", FileType::text, "hello")}, "hello", 1},
      {"one text without preview", {dto("t", FileType::text)}, std::nullopt, 1},
      {"two files, one of them text",
       {dto("t", FileType::text, "hi"), dto("p", FileType::image)},
       std::nullopt,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto view = deriveReceivePage(offer(c.files), "r1", {}, {});
    EXPECT_FALSE(view.empty);
    EXPECT_EQ(view.message, c.message);
    EXPECT_EQ(view.fileCount, c.count);
  }
}

TEST(ReceivePage, a_favourite_sender_shows_its_favourite_name_and_a_withdrawn_offer_shows_the_cancel) {
  FavoriteDevice favorite;
  favorite.fingerprint = "F1";
  favorite.alias = "My phone";
  // The favourite whose fingerprint matches the sender replaces the sender's alias. The last
  // argument is the page's previous view.
  auto view = deriveReceivePage(offer({dto("p", FileType::image)}), "r1", {favorite}, {});
  EXPECT_EQ(view.senderName, "My phone");
  EXPECT_FALSE(view.canceled);
  // A withdrawn offer shows canceled, and with no favourites passed the sender's own alias is
  // shown.
  view =
      deriveReceivePage(offer({dto("p", FileType::image)}, SessionStatus::canceledBySender), "r1", {}, view);
  EXPECT_TRUE(view.canceled);
  EXPECT_EQ(view.senderName, "Peer");
}

TEST(ReceivePage, a_closed_session_empties_a_file_offer_but_keeps_a_text_readable) {
  const auto files = deriveReceivePage(offer({dto("p", FileType::image)}), "r1", {}, {});
  // A null server state empties a file offer.
  EXPECT_TRUE(deriveReceivePage(std::nullopt, "r1", {}, files).empty);
  const auto text = deriveReceivePage(offer({dto("t", FileType::text, "hi")}), "r1", {}, {});
  // A server state with no session keeps the previous text view readable, with its message kept
  // and its status cleared.
  const auto closed = deriveReceivePage(ServerState{}, "r1", {}, text);
  EXPECT_FALSE(closed.empty);
  EXPECT_EQ(closed.message, "hi");
  EXPECT_EQ(closed.status, std::nullopt);
  EXPECT_TRUE(deriveReceivePage(offer({dto("p", FileType::image)}), "other", {}, {}).empty)
      << "another session's offer is not this page's";
}

// --- Send page and PIN ------------------------------------------------------------------------

TEST(SendPage, each_status_has_its_line_and_button) {
  struct Case {
    SessionStatus status;
    std::optional<std::string> error;
    std::string line;
    std::string button;
    bool info;
  };
  using S = SessionStatus;
  // Error info shows only when finishedWithErrors carries a message. Sending has no status line.
  // Waiting alone offers cancel, and every other status offers close.
  const std::vector<Case> cases = {
      {S::waiting, std::nullopt, "supplement.wait_hint", "general.cancel", false},
      {S::declined, std::nullopt, "sendPage.rejected", "general.close", false},
      {S::tooManyAttempts, std::nullopt, "sendPage.tooManyAttempts", "general.close", false},
      {S::recipientBusy, std::nullopt, "sendPage.busy", "general.close", false},
      {S::finishedWithErrors, "Connection refused", "general.error", "general.close", true},
      {S::finishedWithErrors, std::nullopt, "general.error", "general.close", false},
      {S::sending, std::nullopt, "", "general.close", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enumName(c.status)));
    SendSessions sends;
    sends.insertOrAssign("s",
                         SendSessionState{.sessionId = "s", .status = c.status, .errorMessage = c.error});
    const auto view = deriveSendPage(sends, "s", {}, std::nullopt);
    EXPECT_EQ(view.statusKey, c.line);
    EXPECT_EQ(view.buttonKey, c.button);
    EXPECT_EQ(view.errorInfo, c.info);
  }
}

TEST(SendPage, after_a_cancel_the_device_row_stays_without_the_lower_part) {
  const Device target{.ip = "127.0.0.2", .alias = "Desk"};
  // With no session but a known target, the device name stays while the session part and its
  // button go.
  const auto gone = deriveSendPage({}, "s", {}, target);
  EXPECT_FALSE(gone.hasSession);
  EXPECT_EQ(gone.targetName, "Desk");
  EXPECT_EQ(gone.buttonKey, "");
  EXPECT_EQ(deriveSendPage({}, "s", {}, std::nullopt).targetName, "")
      << "a session that ended before the page";
}

TEST(PinDialog, four_digits_or_one_of_two_hints) {
  struct Step {
    const char* action;  // "type:<text>", "confirm", "enter"
    std::string errorKey;
    std::optional<std::string> result;
  };
  // A PIN needs four digits. Fewer digits show the general hint on confirm or Enter. Deleting the
  // last digit shows the empty hint at once, Enter keeps it, and confirm switches to the general
  // hint. In "1a2b345" the letters are dropped and the fifth digit refused, leaving 1234.
  const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
      {"four digits confirm", {{"type:1234", "", {}}, {"confirm", "", "1234"}}},
      {"three digits are refused",
       {{"type:123", "", {}},
        {"confirm", "supplement.dlg_pwd_hint", {}},
        {"enter", "supplement.dlg_pwd_hint", {}}}},
      {"deleting the last digit, then Enter and Confirm",
       {{"type:1", "", {}},
        {"type:", "supplement.dlg_pwd_empty_hint", {}},
        {"enter", "supplement.dlg_pwd_empty_hint", {}},
        {"confirm", "supplement.dlg_pwd_hint", {}}}},
      {"letters are dropped and a fifth digit refused", {{"type:1a2b345", "", {}}, {"enter", "", "1234"}}},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    PinEntry entry;
    for (const auto& step : steps) {
      const std::string action = step.action;
      std::optional<std::string> result;
      // substr(5) strips the "type:" prefix, so "type:" alone sends the empty text.
      if (action.starts_with("type:")) entry.textChanged(action.substr(5));
      if (action == "confirm") result = entry.confirm();
      if (action == "enter") result = entry.submit();
      EXPECT_EQ(entry.errorKey(), step.errorKey) << action;
      EXPECT_EQ(result, step.result) << action;
    }
  }
}

// --- Receive tab ------------------------------------------------------------------------------

TEST(ReceiveTab, a_stopped_server_shows_the_alias_setting_and_dashes_a_running_one_its_own_values) {
  const NetworkState network{.localIps = {"10.0.0.2", "127.0.0.1"}, .initialized = true};
  // A stopped server shows the alias setting as the nickname and dashes for the alias and port
  // details.
  const auto stopped = deriveReceiveTab("Setting", false, std::nullopt, network);
  EXPECT_EQ(stopped.nickname, "Setting");
  EXPECT_EQ(stopped.detailAlias, "-");
  EXPECT_EQ(stopped.detailPort, "-");
  ServerState server;
  server.alias = "Running";
  server.port = 7826;
  // A running server shows its own alias even when the setting differs, its port as text and the
  // network's local IPs, and quickSave is on.
  const auto running = deriveReceiveTab("Setting changed", true, server, network);
  EXPECT_EQ(running.nickname, "Running") << "the server's alias until it carries the new setting";
  EXPECT_EQ(running.detailPort, "7826");
  EXPECT_EQ(running.detailIps, network.localIps);
  EXPECT_TRUE(running.quickSave);
}

}  // namespace
}  // namespace kestrow
