/*
 * Runs the whole receiving side end to end through the ReceiveSessionTest fixture. Each test
 * queues the user's answers in the fake UI, posts an offer with curl to the server on the loopback
 * address, uploads files with the returned tokens, and then inspects the session state, the files
 * in the temporary destination, the history and the captured log. Session state is read on the
 * loop through session() or onLoop, so the checks see it only after the server's handlers have
 * run. The fake clock drives the idle and refusal timers, so the tests never sleep for them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/runtime/log_util.h"
#include "receive_session_fixture.h"
#include "support/test_identity.h"

namespace kestrow {
namespace {

using namespace receivetest;

TEST_F(ReceiveSessionTest, an_accepted_v2_session_saves_every_file_and_records_it_in_the_history) {
  // The answer maps each accepted file id to the name it is saved under; "docs/report.pdf" for f2
  // makes the receiver create a subfolder.
  ui.answers.push_back(selectionOf({{"f1", "notes.txt"}, {"f2", "docs/report.pdf"}}));
  // The offered sizes match the bodies uploaded below, because a body of any other length is not
  // saved.
  const auto offered =
      post("/api/Zephrin/v2/prepare-upload", offer({{"f1", "notes.txt", 5}, {"f2", "report.pdf", 70000}}));
  ASSERT_EQ(offered.status, 200) << offered.body;
  const Json answer = offered.json();
  const std::string sessionId = answer["sessionId"];
  ASSERT_EQ(answer["files"].size(), 2u);
  // One dialog, the receive page, is opened for the offer.
  EXPECT_EQ(ui.names("dialog"), (std::vector<std::string>{"/ReceivePage"}));
  // The selection notifier is changed on the loop, so it is also read there.
  EXPECT_EQ(onLoop([&] { return selection.state()->size(); }), 2u);

  EXPECT_EQ(uploadV2(sessionId, "f1", answer["files"]["f1"], "hello").status, 200);
  // With one of two files done, the session is still sending.
  EXPECT_EQ(session()->status, SessionStatus::sending);
  const std::string big = pattern(70000);
  EXPECT_EQ(uploadV2(sessionId, "f2", answer["files"]["f2"], big).status, 200);

  EXPECT_EQ(readFile(destination.path() / "notes.txt"), "hello");
  EXPECT_TRUE(readFile(destination.path() / "docs" / "report.pdf") == big);
  // After the last file the session is finished but stays until it is closed.
  const auto finished = session();
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->status, SessionStatus::finished);
  EXPECT_EQ(finished->files.at("f2").path, (destination.path() / "docs" / "report.pdf").string());
  // A token opens one upload: a saved file keeps none.
  EXPECT_FALSE(finished->files.at("f1").token);
  // The history holds one entry per saved file, in upload order, under the name the user chose.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1].fileName, "docs/report.pdf");
  EXPECT_EQ(history[1].senderAlias, "Sender");
  // Both files reached exactly 1.0 in the progress notifier.
  EXPECT_EQ(onLoop([&] { return progress.getFinishedCount(sessionId); }), 2);

  // A finished file is written once.
  const auto again = uploadV2(sessionId, "f1", answer["files"]["f1"], "other");
  // 409: the saved file no longer accepts an upload, and its content stays "hello".
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(readFile(destination.path() / "notes.txt"), "hello");

  // closeSession drops the session and its progress, so the finished count falls back to 0.
  onLoop([&] { controller->closeSession(); });
  EXPECT_FALSE(session());
  EXPECT_EQ(onLoop([&] { return progress.getFinishedCount(sessionId); }), 0);
}

// An upload whose body is still arriving holds its file: a second upload of it is refused, and the
// first one's bytes are what is saved. A large file is shown as sending meanwhile; a small one after
// the session's first upload is not (it is usually done within the moment) and is held all the same.
TEST_F(ReceiveSessionTest, an_upload_racing_a_running_one_is_refused_and_the_first_is_kept) {
  struct Case {
    std::size_t size;
    bool afterAnotherFile;
    bool shownAsSending;
  };
  // Four cases cross a small and a large file with whether another file was uploaded first; only
  // the small file after another one is not shown as sending while its body arrives.
  for (const Case c : {Case{100, false, true}, Case{300'000, false, true}, Case{100, true, false},
                       Case{300'000, true, true}}) {
    SCOPED_TRACE(std::to_string(c.size) + (c.afterAnotherFile ? " after another file" : ""));
    // Each case makes its own offer, and each offer takes one queued answer.
    ui.answers.push_back(selectionOf({{"a", "before.bin"}, {"f", "raced.bin"}}));
    const auto offered =
        post("/api/Zephrin/v2/prepare-upload",
             offer({{"a", "before.bin", 1}, {"f", "raced.bin", static_cast<std::int64_t>(c.size)}}));
    ASSERT_EQ(offered.status, 200) << offered.body;
    const Json answer = offered.json();
    const std::string sessionId = answer["sessionId"];
    const std::string token = answer["files"]["f"];
    const std::string first = pattern(c.size);
    // Uploading "a" first makes the raced file not the session's first upload.
    if (c.afterAnotherFile) {
      ASSERT_EQ(uploadV2(sessionId, "a", answer["files"]["a"], "x").status, 200);
    }

    int fd = -1;
    // whenSaving waits for the "Saving raced.bin to" log record, so the server holds the file
    // before the second upload is tried. Only half of the body is written, and the connection
    // stays open in fd.
    whenSaving("raced.bin", [&] { fd = startUploadV2(sessionId, "f", token, first, c.size / 2); });
    ASSERT_GE(fd, 0);
    EXPECT_EQ(session()->files.at("f").status == FileStatus::sending, c.shownAsSending);

    // The competing upload with a different body is refused while the first still holds the file.
    EXPECT_EQ(uploadV2(sessionId, "f", token, std::string(c.size, 'x')).status, 409);

    const std::string rest = first.substr(c.size / 2);
    // Writing the other half completes the first upload on the connection held open.
    ASSERT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    std::string reply;
    char buffer[1024];
    // The loop reads only up to the end of the answer's head; a read of zero or less means the
    // server closed the connection.
    while (reply.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The first twelve characters are the status line's protocol and code.
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 200");
    EXPECT_TRUE(readFile(destination.path() / "raced.bin") == first);
    EXPECT_EQ(session()->files.at("f").status, FileStatus::finished);
    // Closing the session and removing both files lets the next case save under the same names;
    // otherwise a taken name would get a numbered one, and readFile would look in the wrong place.
    onLoop([&] { controller->closeSession(); });
    fs::remove(destination.path() / "raced.bin");
    fs::remove(destination.path() / "before.bin");
  }
}

// A sender that goes (its connection reset) after the last byte of a file, before it hears the answer,
// leaves the file saved and recorded: the session ends and the history has it.
TEST_F(ReceiveSessionTest, a_file_whose_sender_is_gone_before_the_answer_is_still_recorded) {
  ui.answers.push_back(selectionOf({{"f", "gone.bin"}}));
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"f", "gone.bin", 100}}));
  ASSERT_EQ(offered.status, 200) << offered.body;
  const Json answer = offered.json();
  const std::string content = pattern(100);
  int fd = -1;
  // 99 of the 100 bytes are sent, so the upload is under way but not complete.
  whenSaving("gone.bin",
             [&] { fd = startUploadV2(answer["sessionId"], "f", answer["files"]["f"], content, 99); });
  ASSERT_GE(fd, 0);
  // The last byte, then a reset, while the loop is held: the answer finds the connection gone.
  std::promise<void> release;
  // The posted task blocks the loop until release is set, so the server cannot answer before the
  // connection is reset.
  loop.post([held = release.get_future().share()] { held.wait(); });
  ASSERT_EQ(::write(fd, content.data() + 99, 1), 1);
  // SO_LINGER on with a zero timeout makes close send a reset instead of an orderly shutdown.
  const linger reset{.l_onoff = 1, .l_linger = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
  // Releasing the loop lets the server take the last byte and answer into a connection that is
  // already gone.
  release.set_value();

  // The history entry is added on the loop after the answer, so the test waits for it instead of
  // reading it at once.
  waitUntil([&] { return !history.empty(); });
  EXPECT_TRUE(readFile(destination.path() / "gone.bin") == content);
  EXPECT_EQ(session()->files.at("f").status, FileStatus::finished);
  EXPECT_EQ(session()->status, SessionStatus::finished);
  EXPECT_EQ(history.at(0).fileName, "gone.bin");
}

TEST_F(ReceiveSessionTest, a_session_over_https_saves_the_file_whole) {
  // The shared test identity gives the server a certificate to serve TLS with.
  identity = testing::sharedIdentity().context;
  setSettings([](SettingsState& s) { s.https = true; });
  // The settings ask for port 0, so the restarted server may listen on another port, and port is
  // read again.
  port = onLoop([&] { return static_cast<int>(server->restartServerFromSettings()->port); });
  // The fixture's curl call passes -k, so the test certificate is accepted over https.
  scheme = "https";
  ui.answers.push_back(selectionOf({{"f", "tls.bin"}}));
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"f", "tls.bin", 3 * 1024 * 1024 + 5}}));
  ASSERT_EQ(offered.status, 200) << offered.body;
  const Json answer = offered.json();
  const std::string body = pattern(3 * 1024 * 1024 + 5);
  EXPECT_EQ(uploadV2(answer["sessionId"], "f", answer["files"]["f"], body).status, 200);
  EXPECT_TRUE(readFile(destination.path() / "tls.bin") == body);
}

TEST_F(ReceiveSessionTest, the_users_answer_decides_the_offer) {
  struct Case {
    Json answer;
    int status;
    std::string message;
  };
  // A null answer declines the offer with 403; an empty object accepts no file and gives 204 with
  // an empty body.
  const std::vector<Case> cases = {
      {Json(), 403, "File request declined by recipient"},
      {Json::object(), 204, ""},
  };
  for (const auto& c : cases) {
    ui.answers.push_back(c.answer);
    const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"f1", "a.txt", 1}}));
    EXPECT_EQ(offered.status, c.status);
    EXPECT_EQ(offered.message(), c.message);
    if (c.status == 204) {
      EXPECT_EQ(offered.body, "");
    }
    // Neither answer leaves a session behind.
    EXPECT_FALSE(session());
  }
  // Nothing is written to the destination in either case.
  EXPECT_TRUE(listTree(destination.path()).empty());
}

TEST_F(ReceiveSessionTest,
       accepting_one_of_three_files_gives_one_token_and_skipped_files_cannot_be_uploaded) {
  // The user also renames the accepted file.
  ui.answers.push_back(selectionOf({{"b", "renamed.txt"}}));
  const auto offered = post("/api/Zephrin/v2/prepare-upload",
                            offer({{"a", "a.txt", 1}, {"b", "b.txt", 1}, {"c", "c.txt", 1}}));
  ASSERT_EQ(offered.status, 200);
  const Json answer = offered.json();
  EXPECT_EQ(answer["files"].size(), 1u);
  const std::string sessionId = answer["sessionId"];
  // A token is bound to its file: b's token does not open an upload of a, and a stays skipped
  // because the user did not choose it.
  EXPECT_EQ(uploadV2(sessionId, "a", answer["files"]["b"], "x").message(), "Invalid token");
  EXPECT_EQ(session()->files.at("a").status, FileStatus::skipped);

  const std::string token = answer["files"]["b"];
  // Refusals for a missing session id (400), a wrong session id, a wrong token, and an unknown
  // file id. The unknown file id is reported as an invalid token as well.
  const std::vector<std::tuple<std::string, int, std::string>> refused = {
      {"/api/Zephrin/v2/upload?fileId=b&token=" + token, 400, "Missing parameters"},
      {"/api/Zephrin/v2/upload?sessionId=wrong&fileId=b&token=" + token, 403, "Invalid session id"},
      {"/api/Zephrin/v2/upload?sessionId=" + sessionId + "&fileId=b&token=wrong", 403, "Invalid token"},
      {"/api/Zephrin/v2/upload?sessionId=" + sessionId + "&fileId=zz&token=" + token, 403, "Invalid token"},
  };
  for (const auto& [path, status, message] : refused) {
    const auto result = post(path, "x");
    EXPECT_EQ(result.status, status) << path;
    EXPECT_EQ(result.message(), message) << path;
  }
  const auto elsewhere = uploadV2(sessionId, "b", token, "x", "--interface 127.0.0.2");
  EXPECT_EQ(elsewhere.status, 403);
  EXPECT_EQ(elsewhere.message(), "Invalid IP address: 127.0.0.2");

  // The only accepted file completes the session, and it is saved under the name the user gave it.
  EXPECT_EQ(uploadV2(sessionId, "b", token, "x").status, 200);
  EXPECT_EQ(session()->status, SessionStatus::finished);
  EXPECT_EQ(listTree(destination.path()), (std::set<std::string>{"renamed.txt"}));
}

TEST_F(ReceiveSessionTest, a_v1_sender_gets_the_bare_token_map_and_uploads_without_a_session_id) {
  ui.answers.push_back(selectionOf({{"f", "v1.bin"}}));
  // A v1 answer is the bare map from file ids to tokens, with no session id around it.
  const auto offered = post("/api/Zephrin/v1/send-request", offer({{"f", "v1.bin", 3}}));
  ASSERT_EQ(offered.status, 200);
  const Json tokens = offered.json();
  EXPECT_FALSE(tokens.contains("sessionId"));
  const std::string token = tokens["f"];
  // A v1 upload names only the file and its token.
  EXPECT_EQ(post("/api/Zephrin/v1/send?fileId=f&token=" + token, "abc").status, 200);
  EXPECT_EQ(readFile(destination.path() / "v1.bin"), "abc");
}

TEST_F(ReceiveSessionTest, a_wrong_pin_is_refused_and_repeated_guessing_waits_a_minute) {
  setSettings([](SettingsState& s) { s.receivePin = "4711"; });
  const std::string body = offer({{"f", "a.txt", 1}});

  // An offer without a PIN is refused but is not counted as a guess; the attempts map stays empty.
  const auto noPin = post("/api/Zephrin/v2/prepare-upload", body);
  EXPECT_EQ(noPin.status, 401);
  EXPECT_EQ(noPin.message(), "Invalid pin.");
  EXPECT_TRUE(onLoop([&] { return (*server->state())->pinAttempts.empty(); }));

  // A wrong PIN counts one attempt for the sender's address.
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload?pin=1234", body).status, 401);
  EXPECT_EQ(onLoop([&] { return *(*server->state())->pinAttempts.find("127.0.0.1"); }), 1);

  ui.answers.push_back(Json::object());
  // The right PIN clears the address's count. The empty answer then accepts nothing, which gives
  // 204.
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload?pin=4711", body).status, 204);
  EXPECT_TRUE(onLoop([&] { return (*server->state())->pinAttempts.empty(); }));

  // Five wrong PINs in a row spend the address's budget, so the next check is answered 429 before
  // any PIN is compared.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload?pin=0000", body).status, 401);
  // Cooling down: even the right PIN is not looked at.
  const auto locked = post("/api/Zephrin/v2/prepare-upload?pin=4711", body);
  EXPECT_EQ(locked.status, 429);
  EXPECT_FALSE(session());

  // 61 s on the fake clock takes the address past its one-minute cool-down.
  clock.advance(std::chrono::seconds(61));
  ui.answers.push_back(Json::object());
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload?pin=4711", body).status, 204);
}

TEST_F(ReceiveSessionTest, a_second_offer_while_one_waits_is_blocked_even_with_a_wrong_pin) {
  // Held dialogs keep the first offer waiting, so its request stays open on the async thread.
  ui.holdDialogs = true;
  auto first = std::async(std::launch::async, [&] {
    return post("/api/Zephrin/v2/prepare-upload", offer({{"f", "a.txt", 1}}));
  });
  // The test waits until the dialog is held before it sends the second offer.
  waitUntil([&] { return ui.held.size() == 1; });
  // The PIN is set only after the first offer is waiting. The second offer gets 409, not 401, so
  // the busy check runs before its wrong PIN is looked at.
  setSettings([](SettingsState& s) { s.receivePin = "4711"; });
  const auto second = post("/api/Zephrin/v2/prepare-upload?pin=9", offer({{"g", "b.txt", 1}}));
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.message(), "Blocked by another session");

  // The sender cancels while the user still looks at the offer; no session id is needed yet.
  EXPECT_EQ(post("/api/Zephrin/v2/cancel").status, 200);
  EXPECT_EQ(session()->status, SessionStatus::canceledBySender);
  // The receive page closes the session: the waiting offer ends.
  onLoop([&] { controller->closeSession(); });
  // Closing the session ends the waiting first offer with 500 instead of a selection.
  const auto answered = first.get();
  EXPECT_EQ(answered.status, 500);
  EXPECT_EQ(answered.message(), "Server is in invalid state");
}

TEST_F(ReceiveSessionTest, a_server_stop_ends_a_waiting_offer_and_the_next_start_takes_offers_again) {
  ui.holdDialogs = true;
  auto first = std::async(std::launch::async, [&] {
    return post("/api/Zephrin/v2/prepare-upload", offer({{"f", "a.txt", 1}}));
  });
  waitUntil([&] { return ui.held.size() == 1; });
  const std::string sessionId = session()->sessionId;
  // A progress entry for the waiting session lets the test check that stopping the server clears
  // it.
  onLoop([&] { progress.setProgress("f", sessionId, 0.5); });
  onLoop([&] { server->stopServer(); });
  // The connection closes without an answer, so curl writes no usable status code and it reads as
  // 0.
  EXPECT_EQ(first.get().status, 0);  // the connection went with the server
  EXPECT_TRUE(onLoop([&] { return progress.state()->sessions.empty(); }));
  // The answer of the stale page changes nothing.
  onLoop([&] { ui.held.front()(selectionOf({{"f", "a.txt"}})); });

  // The restarted server may take a new port, so port is read again.
  port = onLoop([&] { return static_cast<int>(server->startServerFromSettings()->port); });
  ui.holdDialogs = false;
  // The decline gives 403, which shows the new offer reached the dialog instead of being blocked
  // by the old one.
  ui.answers.push_back(Json());
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload", offer({{"f", "a.txt", 1}})).status, 403);
}

TEST_F(ReceiveSessionTest, cancel_rules_refuse_other_addresses_and_wrong_versions) {
  ui.answers.push_back(selectionOf({{"f", "a.txt"}}));
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"f", "a.txt", 1}}));
  const std::string sessionId = offered.json()["sessionId"];
  // The session came through v2, so a v1 cancel has no permission over it.
  EXPECT_EQ(post("/api/Zephrin/v1/cancel").message(), "No permission");  // the sender speaks v2
  EXPECT_EQ(post("/api/Zephrin/v2/cancel?sessionId=other").message(), "No permission");
  // The right session id from another address is refused as well.
  EXPECT_EQ(post("/api/Zephrin/v2/cancel?sessionId=" + sessionId, "", "--interface 127.0.0.2").message(),
            "No permission");
  EXPECT_EQ(post("/api/Zephrin/v2/cancel?sessionId=" + sessionId).status, 200);
  EXPECT_EQ(session()->status, SessionStatus::canceledBySender);
  // After the sender's cancel, an upload with a valid token gets 409.
  EXPECT_EQ(uploadV2(sessionId, "f", offered.json()["files"]["f"], "x").status, 409);
}

TEST_F(ReceiveSessionTest, the_receivers_cancel_tells_the_sender_and_closes_the_session) {
  ui.answers.push_back(selectionOf({{"f", "a.txt"}}));
  // The sender is this very server (its offer names our port): the notice arrives as a peer's cancel
  // of an outgoing session whose remote id is the receive session's id.
  Json body = Json::parse(offer({{"f", "a.txt", 1}}));
  // Putting the server's own port in the offer makes the receiver's cancel notice go back to this
  // same server.
  body["info"]["port"] = port;
  const auto offered = post("/api/Zephrin/v2/prepare-upload", body.dump());
  const std::string sessionId = offered.json()["sessionId"];
  // The fake sending session's remoteSessionId is the receive session's id, so the notice that
  // comes back is matched to "mine".
  sendSessions.push_back(SendSessionState{.sessionId = "mine",
                                          .remoteSessionId = sessionId,
                                          .status = SessionStatus::sending,
                                          .target = Device{.ip = "127.0.0.1"}});
  // cancelSession drops the receive session at once. The notice to the sender arrives later, hence
  // the wait on cancelledSends.
  onLoop([&] { controller->cancelSession(); });
  EXPECT_FALSE(session());
  waitUntil([&] { return !cancelledSends.empty(); });
  EXPECT_EQ(cancelledSends, (std::vector<std::string>{"mine"}));
}

TEST_F(ReceiveSessionTest, quick_save_accepts_everything_at_once_and_shows_the_history_when_done) {
  setSettings([](SettingsState& s) { s.quickSave = true; });
  // With quick save on, the offer is accepted without a dialog. autoFinish=true is passed on to
  // the progress page, and both files carry the same name.
  const auto offered = post("/api/Zephrin/v2/prepare-upload?autoFinish=true",
                            offer({{"a", "same.txt", 1}, {"b", "same.txt", 2}}));
  ASSERT_EQ(offered.status, 200);
  EXPECT_TRUE(ui.names("dialog").empty());
  ASSERT_EQ(ui.names("push"), (std::vector<std::string>{"/ProgressPage"}));
  EXPECT_EQ(ui.calls.back().args["autoFinish"], true);
  const Json answer = offered.json();
  const std::string sessionId = answer["sessionId"];
  EXPECT_EQ(uploadV2(sessionId, "a", answer["files"]["a"], "1").status, 200);
  EXPECT_EQ(uploadV2(sessionId, "b", answer["files"]["b"], "22").status, 200);

  // The finish runs once the last upload is answered.
  waitUntil([&] { return !(*server->state())->session; });
  // Two files of one name both survive.
  EXPECT_EQ(listTree(destination.path()), (std::set<std::string>{"same.txt", "same-2.txt"}));
  EXPECT_EQ(tabs.count(HomeTab::history), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"SHOW_HISTORY_PAGE"}));
  // The event lists the files as offered.
  const auto* files = std::any_cast<std::shared_ptr<const TransferredFiles>>(&payloads.front());
  ASSERT_TRUE(files && *files);
  const auto listed = (*files)->list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, "a");
  // The event lists the offered name "same.txt" for the second file, not "same-2.txt", the name it
  // was saved under.
  EXPECT_EQ(listed[1].fileName, "same.txt");
  EXPECT_EQ(ui.names("popUntil"), (std::vector<std::string>{"/HomePage"}));
}

TEST_F(ReceiveSessionTest, a_quick_save_sender_that_cancels_or_never_uploads_does_not_block_later_offers) {
  setSettings([](SettingsState& s) { s.quickSave = true; });
  const std::string body = offer({{"a", "a.txt", 1}});
  const auto first = post("/api/Zephrin/v2/prepare-upload", body);
  ASSERT_EQ(first.status, 200);
  // The cancel leaves the session in place as canceledBySender and does not close its progress
  // page.
  EXPECT_EQ(post("/api/Zephrin/v2/cancel?sessionId=" + first.json()["sessionId"].get<std::string>()).status,
            200);
  // Its progress page says how it ended until the person leaves it or the next offer comes.
  EXPECT_EQ(session()->status, SessionStatus::canceledBySender);
  EXPECT_TRUE(ui.names("close").empty());

  // The capture starts here, so only the second session's log records are found.
  LogCapture logs;
  const Json second = post("/api/Zephrin/v2/prepare-upload", body).json();
  ASSERT_TRUE(second.contains("sessionId"));
  // The next offer closes the previous progress page.
  EXPECT_EQ(ui.names("close"), (std::vector<std::string>{"/ProgressPage"}));
  // The sender never uploads: the session blocks others only until its first upload is overdue.
  clock.advance(std::chrono::seconds(29));
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload", body).status, 409);
  clock.advance(std::chrono::seconds(2));
  // 31 s is past the 30 s limit. The idle check runs every 10 ms on the loop, so the test waits
  // for the status to change.
  waitUntil([&] { return (*server->state())->session->status == SessionStatus::finishedWithErrors; });
  const std::string reason = "No upload began within 30 s of the answer to the offer";
  EXPECT_EQ(session()->files.at("a").errorMessage, reason);
  const auto ended =
      logs.find(LogLevel::warning, "Receive session " + second["sessionId"].get<std::string>() + " ended");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].error, reason);
  // The receiver is free for the others; the device that was cut waits its turn.
  const auto refused = post("/api/Zephrin/v2/prepare-upload", body);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.message(),
            "Refused for 60 s more: the last session of this device was cut (" + reason + ")");
  // Another address is taken at once.
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload", body, "--interface 127.0.0.2").status, 200);
  EXPECT_TRUE(listTree(destination.path()).empty());
}

// A sender that goes quiet after its first file and offers again every second: its session is cut
// after 30 s, and the receiver goes to the device that waited for it, not back to the one cut.
TEST_F(ReceiveSessionTest, a_quick_save_sender_gone_quiet_between_its_files_gives_way_to_another_device) {
  struct Case {
    std::string name;
    int otherEvery;    // seconds between the other device's offers, the first at half of it
    int otherTakesAt;  // the second of its first offer after the cut
  };
  // The other device offers at 5, 15, 25, 35 s in the first case and at every odd second in the
  // second. Its first offer after the cut at 30 s therefore falls at 35 s and at 31 s.
  const std::vector<Case> cases{
      {"another device offering every 10 s", 10, 35},
      {"another device offering every 2 s", 2, 31},
  };
  setSettings([](SettingsState& s) { s.quickSave = true; });
  const std::string other = "--interface 127.0.0.2";
  const std::string reason = "Nothing received for 30 s while files were still to come";
  const auto refusedFor = [&](int seconds) {
    return "Refused for " + std::to_string(seconds) + " s more: the last session of this device was cut (" +
           reason + ")";
  };
  // Both cases use one server. Each case waits out the quiet device's refusal before it ends, so
  // the next case starts from a free receiver.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    const Json answer =
        post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.txt", 1}, {"b", "b.txt", 1}})).json();
    ASSERT_TRUE(answer.contains("sessionId"));
    ASSERT_EQ(uploadV2(answer["sessionId"], "a", answer["files"]["a"], "1").status, 200);
    // The second file never comes: the quiet counts from the end of the first upload.
    std::optional<Json> otherIn;
    int second = 0;
    // Each pass moves the clock one second and offers again from the quiet device.
    while (!otherIn) {
      ASSERT_LT(second, 60);
      clock.advance(std::chrono::seconds(1));
      ++second;
      const auto quiet = post("/api/Zephrin/v2/prepare-upload", offer({{"q", "q.txt", 1}}));
      EXPECT_EQ(quiet.status, 409) << second;
      // Before 30 s the session blocks the offer. From 30 s the device is refused until second 90:
      // at second 35 the message says 55 s more.
      EXPECT_EQ(quiet.message(), second < 30 ? "Blocked by another session" : refusedFor(90 - second))
          << second;
      // At second 30 the session is cut: a stays finished, b carries the quiet reason, and one
      // warning each for the ending and the refusal is logged.
      if (second == 30) {
        const auto failed = session();
        EXPECT_EQ(failed->sessionId, answer["sessionId"]);
        EXPECT_EQ(failed->status, SessionStatus::finishedWithErrors);
        EXPECT_EQ(failed->files.at("a").status, FileStatus::finished);
        EXPECT_EQ(failed->files.at("b").errorMessage, reason);
        const auto ended = logs.find(LogLevel::warning,
                                     "Receive session " + answer["sessionId"].get<std::string>() + " ended");
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].error, reason);
        EXPECT_EQ(logs.find(LogLevel::warning, "Offers from 127.0.0.1 are refused for 60 s").size(), 1u);
      }
      // The condition spaces the other device's offers otherEvery seconds apart, the first at half
      // of it; see the case table.
      if ((second + c.otherEvery / 2) % c.otherEvery != 0) continue;
      const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"c", "c.txt", 1}}), other);
      // Before the cut the other device is blocked. After it, its first 200 ends the loop.
      if (second < 30) {
        EXPECT_EQ(offered.status, 409) << second;
      } else if (offered.status == 200) {
        otherIn = offered.json();
      }
    }
    EXPECT_EQ(second, c.otherTakesAt);
    // The quiet device is still refused while the other sends, and after it.
    EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload", offer({{"q", "q.txt", 1}})).message(),
              refusedFor(90 - second));
    EXPECT_EQ(uploadV2((*otherIn)["sessionId"], "c", (*otherIn)["files"]["c"], "3", other).status, 200);
    waitUntil([&] { return !(*server->state())->session; });
    // The clock moves to second 89, one second before the refusal ends.
    clock.advance(std::chrono::seconds(89 - second));
    EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload", offer({{"q", "q.txt", 1}})).message(), refusedFor(1));
    // Its refusal ends: it is taken again like any other device.
    clock.advance(std::chrono::seconds(1));
    const Json again = post("/api/Zephrin/v2/prepare-upload", offer({{"q", "q.txt", 1}})).json();
    ASSERT_TRUE(again.contains("sessionId"));
    EXPECT_EQ(uploadV2(again["sessionId"], "q", again["files"]["q"], "4").status, 200);
    waitUntil([&] { return !(*server->state())->session; });
  }
  // Each case saves a.txt, c.txt and q.txt once, so the second case's copies take the "-2" names.
  EXPECT_EQ(listTree(destination.path()),
            (std::set<std::string>{"a.txt", "c.txt", "q.txt", "a-2.txt", "c-2.txt", "q-2.txt"}));
}

TEST_F(ReceiveSessionTest, a_sender_going_on_at_once_with_its_next_file_is_never_cut) {
  struct Case {
    std::string name;
    int files;
    std::chrono::seconds between;  // on the clock, before each upload
  };
  // Each gap stays under 30 s while the whole run does not: 40 files at 1 s take 40 s, and 5 files
  // at 25 s take 125 s.
  const std::vector<Case> cases{
      {"many small files in a row", 40, std::chrono::seconds(1)},
      {"a few files, each a while after the last", 5, std::chrono::seconds(25)},
  };
  setSettings([](SettingsState& s) { s.quickSave = true; });
  LogCapture logs;
  std::size_t saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::tuple<std::string, std::string, std::int64_t>> files;
    for (int i = 0; i < c.files; ++i) {
      files.emplace_back("f" + std::to_string(i), std::to_string(i) + ".txt", 1);
    }
    const Json answer = post("/api/Zephrin/v2/prepare-upload", offer(files)).json();
    ASSERT_TRUE(answer.contains("sessionId"));
    // Because the total exceeds 30 s, a session timed from the offer instead of from its last
    // upload would be cut here.
    ASSERT_GT(c.between * c.files, std::chrono::seconds(30));
    for (const auto& [id, name, size] : files) {
      clock.advance(c.between);
      ASSERT_EQ(uploadV2(answer["sessionId"], id, answer["files"][id], "x").status, 200) << name;
    }
    // Every file came whole: the quick save is over and leaves no session behind.
    waitUntil([&] { return !(*server->state())->session; });
    // Not a single "Receive session" warning was logged, so no session was cut.
    EXPECT_TRUE(logs.find(LogLevel::warning, "Receive session").empty());
    saved += c.files;
    // The history grows across the cases, so it is compared with the running total.
    EXPECT_EQ(onLoop([&] { return history.size(); }), saved);
  }
}

TEST_F(ReceiveSessionTest, an_accepted_session_quiet_between_its_files_for_30_s_fails_and_stays_on_its_page) {
  ui.answers.push_back(selectionOf({{"a", "a.txt"}, {"b", "b.txt"}}));
  const Json answer =
      post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.txt", 1}, {"b", "b.txt", 1}})).json();
  EXPECT_EQ(uploadV2(answer["sessionId"], "a", answer["files"]["a"], "1").status, 200);
  // The idle time counts from the last upload.
  clock.advance(std::chrono::seconds(29));
  EXPECT_EQ(session()->status, SessionStatus::sending);
  // At 31 s the idle check on the loop fails the session; b is marked failed with the quiet
  // reason.
  clock.advance(std::chrono::seconds(2));
  waitUntil([&] { return (*server->state())->session->status == SessionStatus::finishedWithErrors; });
  const auto failed = session();
  EXPECT_EQ(failed->files.at("a").status, FileStatus::finished);
  EXPECT_EQ(failed->files.at("b").status, FileStatus::failed);
  EXPECT_EQ(failed->files.at("b").errorMessage, "Nothing received for 30 s while files were still to come");
  // The receive page shows the outcome until the user closes it.
  const std::string other = "--interface 127.0.0.2";
  // The failed session is not quick-saved, so it stays and blocks other devices until it is
  // closed.
  const auto blocked = post("/api/Zephrin/v2/prepare-upload", offer({{"c", "c.txt", 1}}), other);
  EXPECT_EQ(blocked.status, 409);
  EXPECT_EQ(blocked.message(), "Blocked by another session");
  onLoop([&] { controller->closeSession(); });
  // The decline gives 403 only if the offer reached the dialog, which shows that closing the
  // session freed the receiver.
  ui.answers.push_back(Json());
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload", offer({{"c", "c.txt", 1}}), other).status, 403);
}

TEST_F(ReceiveSessionTest, a_controller_outliving_its_server_service_touches_nothing_of_it) {
  // An upload still in flight can keep the controller alive after the service is gone.
  setSettings([](SettingsState& s) { s.quickSave = true; });
  const Json answer = post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.txt", 1}})).json();
  ASSERT_TRUE(answer.contains("sessionId"));
  // The service is destroyed on the loop while the controller, held by the feature, lives on.
  onLoop([&] { server.reset(); });
  // The idle watcher keeps ticking past the idle time; nothing it does may reach the old service.
  clock.advance(std::chrono::seconds(181));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The test passes if none of these calls reaches the destroyed service.
  onLoop([&] {
    controller->closeSession();
    controller->cancelSession();
    controller->acceptFileRequest({});
  });
}

TEST_F(ReceiveSessionTest, a_text_message_is_never_quick_saved_and_goes_to_the_history_when_it_arrives) {
  setSettings([](SettingsState& s) { s.quickSave = true; });
  // The empty answer accepts no file upload, so the offer ends with 204.
  ui.answers.push_back(Json::object());
  const auto offered = post("/api/Zephrin/v2/prepare-upload",
                            offer({{"t", "t.txt", 6}}, "h\xC3\xA9llo\xF0\x9F\x98\x80", "text/plain"));
  EXPECT_EQ(offered.status, 204);
  EXPECT_EQ(ui.names("showWindow").size(), 1u);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_TRUE(history[0].isMessage);
  EXPECT_EQ(history[0].fileName, "h\xC3\xA9llo\xF0\x9F\x98\x80");
  EXPECT_EQ(history[0].fileSize, 7);  // UTF-16 code units
}

TEST_F(ReceiveSessionTest, offers_that_are_not_offers_create_no_session) {
  // Bodies that are not JSON, are not an object, lack info, or give an impossible size are each
  // malformed. A valid shape with no files gets a message of its own.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", "Request body malformed"},
      {"[1,2]", "Request body malformed"},
      {R"({"files":{}})", "Request body malformed"},
      {R"({"info":{"alias":"x"},"files":{}})", "Request must contain at least one file"},
      // A size no file has is bad input like a negative one, not a question of free space.
      {offer({{"f", "huge.bin", std::numeric_limits<std::int64_t>::max()}}), "Request body malformed"},
      {offer({{"f", "huge.bin", FileDto::maxSize + 1}}), "Request body malformed"},
  };
  for (const auto& [body, message] : cases) {
    const auto result = post("/api/Zephrin/v2/prepare-upload", body);
    EXPECT_EQ(result.status, 400) << body;
    EXPECT_EQ(result.message(), message) << body;
  }
  EXPECT_FALSE(session());
  // An upload with no session gets "No session" whatever its parameters.
  EXPECT_EQ(post("/api/Zephrin/v2/upload?sessionId=a&fileId=b&token=c", "x").message(), "No session");
}

TEST_F(ReceiveSessionTest, hostile_names_from_the_peer_land_inside_the_destination) {
  struct Case {
    std::string id;
    std::string name;
    std::string saved;
  };
  // The names show how the receiver keeps peer names inside the destination. Leading ".." parts
  // are dropped and absolute paths become relative. The escaped characters in c and d each become
  // "_". An over-long name is shortened before its extension. ".." alone becomes "untitled", which
  // is already taken, so it gets "-2".
  const std::vector<Case> cases = {
      {"a", "../../escape.txt", "escape.txt"},
      {"b", "/etc/passwd", "etc/passwd"},
      // Shown turned around ("invoiceexe.pdf") if the override stayed.
      {"c",
       "invoice\xE2\x80\xAE"
       "fdp.exe",
       "invoice_fdp.exe"},
      {"d",
       "\xE2\x81\xA7"
       "folder\xE2\x81\xA9/f.txt",
       "_folder_/f.txt"},
      {"e", std::string(292, 'n') + ".txt", std::string(251, 'n') + ".txt"},
      // A name already taken gets a number, and is named with it.
      {"f", "untitled", "untitled"},
      {"g", "..", "untitled-2"},
      {"h", std::string(292, 'n') + ".txt", std::string(239, 'n') + "-2.txt"},
  };
  std::vector<std::pair<std::string, std::string>> chosen;
  std::vector<std::tuple<std::string, std::string, std::int64_t>> offered;
  std::set<std::string> saved;
  // Each file is accepted under its offered name, and saved collects what the destination must
  // hold.
  for (const auto& c : cases) {
    chosen.emplace_back(c.id, c.name);
    offered.emplace_back(c.id, c.name, 1);
    saved.insert(c.saved);
  }
  ui.answers.push_back(selectionOf(chosen));
  const Json answer = post("/api/Zephrin/v2/prepare-upload", offer(offered)).json();
  const std::string sessionId = answer["sessionId"];
  for (const auto& c : cases)
    EXPECT_EQ(uploadV2(sessionId, c.id, answer["files"][c.id], "1").status, 200) << c.id;
  EXPECT_EQ(listTree(destination.path()), saved);
  // The history and the progress name each file as the file manager does, never turned around.
  waitUntil([&] { return history.size() == cases.size(); });
  std::set<std::string> recorded;
  for (const auto& entry : onLoop([&] { return history; })) recorded.insert(entry.fileName);
  EXPECT_EQ(recorded, saved);
  const auto files = session()->files;
  for (const auto& c : cases) {
    const ReceivingFile& file = files.at(c.id);
    // The name shown for each file is its desiredName when set, otherwise the offered name, and
    // both equal the name on disk.
    EXPECT_EQ(file.desiredName.value_or(file.file.fileName), c.saved) << c.id;
  }
}

TEST_F(ReceiveSessionTest, a_truncated_or_oversized_body_fails_the_file_and_a_retry_finishes_the_session) {
  ui.answers.push_back(selectionOf({{"a", "a.bin"}, {"b", "b.bin"}}));
  const auto offered =
      post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.bin", 100}, {"b", "b.bin", 4}}));
  const Json answer = offered.json();
  const std::string sessionId = answer["sessionId"];
  const std::string tokenA = answer["files"]["a"];

  // The sender dies after 10 of 100 announced bytes.
  const std::string head = "POST /api/Zephrin/v2/upload?sessionId=" + sessionId +
                           "&fileId=a&token=" + tokenA +
                           " HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n";
  // raw sends the head announcing 100 bytes and then 10 bytes, and shuts its write side, so the
  // body ends short.
  raw(head + std::string(10, 'x'));
  // The server notices the short body on its own time, so the test waits for a to be marked
  // failed.
  waitUntil([&] {
    const auto& s = (*server->state())->session;
    return s && s->files.at("a").status == FileStatus::failed;
  });
  EXPECT_TRUE(listTree(destination.path()).empty());

  // More bytes than offered never land.
  const auto tooLong = uploadV2(sessionId, "b", answer["files"]["b"], "12345");
  EXPECT_EQ(tooLong.status, 500);
  EXPECT_EQ(tooLong.message(), "Could not save file. Check receiving device for more information.");
  EXPECT_EQ(session()->status, SessionStatus::finishedWithErrors);
  EXPECT_TRUE(listTree(destination.path()).empty());

  // The failed files may be sent again.
  EXPECT_EQ(uploadV2(sessionId, "b", answer["files"]["b"], "1234").status, 200);
  EXPECT_EQ(session()->status, SessionStatus::finishedWithErrors);
  EXPECT_EQ(uploadV2(sessionId, "a", tokenA, pattern(100)).status, 200);
  EXPECT_EQ(session()->status, SessionStatus::finished);
  EXPECT_EQ(listTree(destination.path()), (std::set<std::string>{"a.bin", "b.bin"}));
}

TEST_F(ReceiveSessionTest, a_body_shorter_than_offered_is_never_saved_even_when_its_length_header_agrees) {
  ui.answers.push_back(selectionOf({{"a", "a.bin"}}));
  const Json answer = post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.bin", 4}})).json();
  // curl sends a Content-Length equal to each short body, so only the offered size of 4 shows that
  // it is short.
  for (const std::string body : {"", "1", "123"}) {
    const auto result = uploadV2(answer["sessionId"], "a", answer["files"]["a"], body);
    EXPECT_EQ(result.status, 500) << body;
    EXPECT_EQ(result.message(), "Could not save file. Check receiving device for more information.");
    EXPECT_EQ(session()->files.at("a").status, FileStatus::failed) << body;
    EXPECT_TRUE(listTree(destination.path()).empty()) << body;
  }
  // Without a length header (chunked), the end of the body tells.
  EXPECT_EQ(uploadV2(answer["sessionId"], "a", answer["files"]["a"], "12", "-H 'Transfer-Encoding: chunked'")
                .status,
            500);
  EXPECT_TRUE(listTree(destination.path()).empty());
  EXPECT_EQ(uploadV2(answer["sessionId"], "a", answer["files"]["a"], "1234").status, 200);
  EXPECT_EQ(readFile(destination.path() / "a.bin"), "1234");
  // The history entry follows the answer on the loop.
  EXPECT_TRUE(onLoop([&] { return history.size(); }) == 1);
}

TEST_F(ReceiveSessionTest, a_disk_that_refuses_the_file_answers_500_and_marks_it_failed) {
  // A plain file where a folder is needed makes creating the destination "blocked/in" fail.
  writeFile(destination.path() / "blocked", "a file where a folder should be");
  setSettings([&](SettingsState& s) { s.destination = (destination.path() / "blocked" / "in").string(); });
  // Offered with an override: the log names it as offered, never turned around.
  const std::string name =
      "invoice\xE2\x80\xAE"
      "fdp.exe";
  ui.answers.push_back(selectionOf({{"a", name}}));
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"a", name, 3}}));
  const Json answer = offered.json();
  // The capture starts after the offer, so only the failure to save is found.
  LogCapture logs;
  const auto result = uploadV2(answer["sessionId"], "a", answer["files"]["a"], "abc");
  EXPECT_EQ(result.status, 500);
  EXPECT_EQ(result.message(), "Could not save file. Check receiving device for more information.");
  const auto s = session();
  EXPECT_EQ(s->files.at("a").status, FileStatus::failed);
  EXPECT_TRUE(s->files.at("a").errorMessage.has_value());
  EXPECT_EQ(s->status, SessionStatus::finishedWithErrors);
  EXPECT_TRUE(history.empty());
  const auto failed = logs.find(LogLevel::severe, "Failed to save file ");
  ASSERT_EQ(failed.size(), 1u);
  // Both the file and the console log formats write the escaped character as the text escape
  // shown, never as its raw bytes.
  for (const std::string& line : {formatFileLine(failed[0]), formatConsoleLine(failed[0])}) {
    EXPECT_NE(line.find("Failed to save file invoice\\u202Efdp.exe"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xE2\x80\xAE"), std::string::npos) << line;
  }
}

TEST_F(ReceiveSessionTest, a_favourites_name_is_shown_only_for_a_proven_fingerprint) {
  // The favourite's fingerprint equals the one the offer sends.
  favorites.push_back(FavoriteDevice{.id = "fav", .fingerprint = "SENDERHASH", .alias = "My Laptop"});
  for (const bool proven : {false, true}) {
    provenFingerprints = proven;
    ui.answers.push_back(Json::object());
    // A text message: its history entry carries the sender's name.
    post("/api/Zephrin/v2/prepare-upload", offer({{"t", "t.txt", 2}}, "hi", "text/plain"));
  }
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].senderAlias, "Sender");
  // The favourite's alias replaces the sender's own only when the fingerprint is proven.
  EXPECT_EQ(history[1].senderAlias, "My Laptop");
}

TEST_F(ReceiveSessionTest, a_chat_upload_is_recorded_in_the_senders_chat) {
  ui.answers.push_back(selectionOf({{"a", "pic.png"}}));
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"a", "pic.png", 2}}));
  const Json answer = offered.json();
  // url carries the rest of the query after "sessionId=", so isChat=true can be put first.
  const std::string url =
      std::string(answer["sessionId"]) + "&fileId=a&token=" + std::string(answer["files"]["a"]);
  EXPECT_EQ(post("/api/Zephrin/v2/upload?isChat=true&sessionId=" + url, "ab").status, 200);
  // The chat entry follows the answer on the loop.
  EXPECT_EQ(onLoop([&] { return chatFiles; }),
            (std::vector<std::string>{(destination.path() / "pic.png").string() + "|pic.png"}));
}

}  // namespace
}  // namespace kestrow
