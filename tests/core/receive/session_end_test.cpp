// How a receive session ends when its sender goes, cuts it off or crawls, and what the person and the
// log are told; and how guessing the receive PIN shows.
#include <gtest/gtest.h>

#include "core/shell/common_utils.h"
#include "receive_session_fixture.h"

namespace kestrow {
namespace {

using namespace receivetest;

// Reads what the server sends until it answers or closes; empty when it closed without an answer.
std::string readReply(int fd) {
  std::string reply;
  char buffer[4096];
  while (reply.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  return reply;
}

TEST_F(ReceiveSessionTest, a_quick_save_cut_off_by_its_sender_says_so_and_keeps_nothing_of_the_file) {
  struct Case {
    std::string name;
    bool notice;  // the sender's cancel notice comes before its upload breaks, as this program sends it
    SessionStatus shown;
  };
  setSettings([](SettingsState& s) { s.quickSave = true; });
  for (const Case& c : {Case{"cancel notice, then the upload breaks", true, SessionStatus::canceledBySender},
                        Case{"the upload breaks without a word", false, SessionStatus::finishedWithErrors}}) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    constexpr std::size_t size = 4'000'000;
    const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"big", "big.iso", size}}));
    ASSERT_EQ(offered.status, 200) << offered.body;
    const Json answer = offered.json();
    const std::string sessionId = answer["sessionId"];
    int fd = -1;
    whenSaving("big.iso", [&] {
      fd = startUploadV2(sessionId, "big", answer["files"]["big"], pattern(size), size / 4);
    });
    ASSERT_GE(fd, 0);
    if (c.notice) {
      EXPECT_EQ(post("/api/Zephrin/v2/cancel?sessionId=" + sessionId).status, 200);
    }
    ::close(fd);
    waitUntil([&] {
      const auto& s = (*server->state())->session;
      return s && s->files.at("big").status == FileStatus::failed;
    });

    // The progress page stays and tells how it ended; nothing is listed or kept as received.
    const auto ended = session();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, c.shown);
    EXPECT_TRUE(ui.names("close").empty());
    EXPECT_EQ(tabs.count(HomeTab::history), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(history.empty());
    EXPECT_TRUE(listTree(destination.path()).empty());
    // The log says why, and never that all files arrived.
    EXPECT_TRUE(logs.find(LogLevel::info, "Received all files.").empty());
    const auto failed = logs.find(LogLevel::severe, "Failed to save file big.iso");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].error.value_or("").empty());
    const auto endLines = logs.find(LogLevel::warning, "Receive session " + sessionId + " ended");
    ASSERT_EQ(endLines.size(), 1u);
    EXPECT_FALSE(endLines[0].error.value_or("").empty());
    if (!c.notice) {
      // The file's error reads as the connection closed, in the words of the error dialog, and without
      // the source location and function that the error of the socket carried ("End of file
      // [asio.misc:2 at .../reactive_socket_recv_op.hpp:129:5 in function '...']").
      const std::string error = ended->files.at("big").errorMessage.value_or("");
      EXPECT_EQ(CommonUtils::getErrorMsg(error, [](std::string_view key) { return std::string(key); }),
                "connection.closed")
          << error;
      EXPECT_EQ(error.find('['), std::string::npos) << error;
    }

    // The next offer is taken all the same, and the ended session's page gives way to it.
    const auto next = post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.txt", 1}}));
    EXPECT_EQ(next.status, 200) << next.body;
    EXPECT_EQ(ui.names("close"), (std::vector<std::string>{"/ProgressPage"}));
    onLoop([&] { controller->closeSession(); });
    ui.calls.clear();
  }
}

// Whichever side ends a session, an upload of it that still streams (a slow sender's data in flight,
// or a sender that goes on) is cut at once: nothing more of it is written, and no file of it stands in
// the destination, under its name or a partial one. Run with files written unnamed and named.
class SessionEndMidUploadTest : public ReceiveSessionTest, public ::testing::WithParamInterface<bool> {
 protected:
  SessionEndMidUploadTest() { options.saver.unnamedPartialFiles = GetParam(); }
};

TEST_P(SessionEndMidUploadTest, a_session_ended_while_its_upload_streams_leaves_no_file_behind) {
  struct Case {
    std::string name;
    std::function<void(const std::string& sessionId)> end;
  };
  const std::vector<Case> cases = {
      {"the sender cancels",
       [&](const std::string& id) { EXPECT_EQ(post("/api/Zephrin/v2/cancel?sessionId=" + id).status, 200); }},
      {"the receiver cancels", [&](const std::string&) { onLoop([&] { controller->cancelSession(); }); }},
  };
  setSettings([](SettingsState& s) { s.quickSave = true; });
  constexpr std::size_t size = 8'000'000;
  const std::string content = pattern(size);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"big", "big.iso", size}}));
    ASSERT_EQ(offered.status, 200) << offered.body;
    const Json answer = offered.json();
    const std::string sessionId = answer["sessionId"];
    std::size_t sent = size * 45 / 100;
    int fd = -1;
    whenSaving("big.iso",
               [&] { fd = startUploadV2(sessionId, "big", answer["files"]["big"], content, sent); });
    ASSERT_GE(fd, 0);
    c.end(sessionId);
    // The sender goes on with the rest of the file.
    while (sent < size) {
      const ssize_t n =
          ::send(fd, content.data() + sent, std::min<std::size_t>(size - sent, 64 * 1024), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    waitUntil([&] { return !logs.find(LogLevel::severe, "Failed to save file big.iso").empty(); });
    EXPECT_EQ(readReply(fd).find("HTTP/1.1 200"), std::string::npos);
    ::close(fd);

    EXPECT_TRUE(listTree(destination.path()).empty());
    EXPECT_TRUE(history.empty());
    EXPECT_TRUE(logs.find(LogLevel::info, "Received all files.").empty());
    // The next device gets in.
    EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.txt", 1}})).status, 200);
    onLoop([&] { controller->closeSession(); });
  }
}

INSTANTIATE_TEST_SUITE_P(PartialFiles, SessionEndMidUploadTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "unnamed" : "named"; });

// 200 MB at 5 KiB/s would hold the one session for eleven hours.
TEST_F(ReceiveSessionTest, an_upload_trickling_below_what_a_lan_link_sends_is_cut_and_frees_the_session) {
  setSettings([](SettingsState& s) { s.quickSave = true; });
  constexpr std::int64_t size = 200'000'000;
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"f", "slow.bin", size}}));
  ASSERT_EQ(offered.status, 200) << offered.body;
  const Json answer = offered.json();
  const std::string sessionId = answer["sessionId"];
  int fd = -1;
  whenSaving("slow.bin", [&] {
    fd = connectToServer();
    const std::string head = "POST /api/Zephrin/v2/upload?sessionId=" + sessionId +
                             "&fileId=f&token=" + answer["files"]["f"].get<std::string>() +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(size) +
                             "\r\n\r\n" + std::string(5 * 1024, 'x');
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  });
  // 5 KiB a second until the window is nearly whole; then the last look finds too little in it.
  for (int second = 0; second < 29; ++second) {
    clock.advance(std::chrono::seconds(1));
    const std::string more(5 * 1024, 'x');
    ASSERT_EQ(::send(fd, more.data(), more.size(), MSG_NOSIGNAL), static_cast<ssize_t>(more.size()));
  }
  clock.advance(std::chrono::seconds(2));
  waitUntil([&] { return (*server->state())->session->status == SessionStatus::finishedWithErrors; });
  const auto cut = session();
  EXPECT_NE(cut->files.at("f").errorMessage.value_or("").find("too slow"), std::string::npos)
      << toString(cut->status) << cut->files.at("f").errorMessage.value_or("");
  EXPECT_EQ(readReply(fd), "") << "the trickle's connection is dropped without an answer";
  ::close(fd);
  // The session is free for the others; the trickling device waits its turn.
  const auto again = post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.txt", 1}}));
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.message().rfind(
                "Refused for 60 s more: the last session of this device was cut (The upload of f", 0),
            0u)
      << again.message();
  EXPECT_EQ(
      post("/api/Zephrin/v2/prepare-upload", offer({{"a", "a.txt", 1}}), "--interface 127.0.0.2").status,
      200);
  EXPECT_TRUE(listTree(destination.path()).empty());
}

TEST_F(ReceiveSessionTest, a_slow_but_steady_upload_is_never_cut) {
  setSettings([](SettingsState& s) { s.quickSave = true; });
  // About 320 KiB a second for 40 s of the clock: a poor wireless link, far below a LAN's rate.
  constexpr std::size_t step = 64 * 1024;
  constexpr std::size_t size = 200 * step;
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"f", "steady.bin", size}}));
  ASSERT_EQ(offered.status, 200) << offered.body;
  const Json answer = offered.json();
  const std::string content = pattern(size);
  int fd = -1;
  whenSaving("steady.bin",
             [&] { fd = startUploadV2(answer["sessionId"], "f", answer["files"]["f"], content, step); });
  ASSERT_GE(fd, 0);
  for (std::size_t sent = step; sent < size; sent += step) {
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_EQ(::write(fd, content.data() + sent, step), static_cast<ssize_t>(step));
  }
  EXPECT_EQ(readReply(fd).substr(0, 12), "HTTP/1.1 200");
  ::close(fd);
  EXPECT_TRUE(readFile(destination.path() / "steady.bin") == content);
}

TEST_F(ReceiveSessionTest, an_offer_whose_sender_goes_before_the_answer_ends_as_canceled_and_gives_way) {
  ui.holdDialogs = true;
  const std::string body = offer({{"a", "a.txt", 1}});
  const int fd = connectToServer();
  ASSERT_GE(fd, 0);
  const std::string request =
      "POST /api/Zephrin/v2/prepare-upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  waitUntil([&] {
    const auto& state = *server->state();
    return state && state->session && state->session->status == SessionStatus::waiting;
  });
  // An offer whose sender is still there waits for the person.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(session()->status, SessionStatus::waiting);

  ::close(fd);
  waitUntil([&] { return (*server->state())->session->status == SessionStatus::canceledBySender; });
  // The receive page shows the cancel (what is opened over it goes).
  EXPECT_EQ(ui.names("popUntil"), (std::vector<std::string>{"/ReceivePage"}));
  EXPECT_TRUE(ui.names("close").empty());

  // The next sender is shown its offer instead of being held off until the person declines.
  ui.holdDialogs = false;
  ui.answers.push_back(selectionOf({{"b", "b.txt"}}));
  const auto next = post("/api/Zephrin/v2/prepare-upload", offer({{"b", "b.txt", 1}}));
  EXPECT_EQ(next.status, 200) << next.body << toString(session()->status) << session()->sessionId;
  EXPECT_EQ(ui.names("close"), (std::vector<std::string>{"/ReceivePage", "/ProgressPage"}));
  EXPECT_EQ(ui.names("dialog"), (std::vector<std::string>{"/ReceivePage", "/ReceivePage"}));
}

TEST_F(ReceiveSessionTest, pin_guessing_from_many_addresses_is_logged_and_shown_until_the_lock_ends) {
  setSettings([](SettingsState& s) { s.receivePin = "4711"; });
  LogCapture logs;
  const std::string body = offer({{"a", "a.txt", 1}});
  std::vector<std::string> guesses;
  for (int i = 0; i < 20; ++i) {
    guesses.push_back(std::to_string(52'600 + i * 7));
    const auto reply = post("/api/Zephrin/v2/prepare-upload?pin=" + guesses.back(), body,
                            "--interface 127.0.0." + std::to_string(10 + i));
    EXPECT_EQ(reply.status, 401) << i;
  }
  EXPECT_EQ(onLoop([&] { return (*server->state())->pinGuessers; }), 20);
  EXPECT_EQ(logs.find(LogLevel::info, "Wrong receive PIN from 127.0.0.").size(), 20u);
  const auto locked = logs.find(LogLevel::warning, "Wrong receive PINs from 20 addresses");
  ASSERT_EQ(locked.size(), 1u);
  // A stranger is refused meanwhile, the right PIN or not.
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload?pin=4711", body, "--interface 127.0.0.99").status, 429);

  clock.advance(std::chrono::seconds(300));
  waitUntil([&] { return (*server->state())->pinGuessers == 0; });
  EXPECT_EQ(logs.find(LogLevel::warning, "Devices not known here are taken again").size(), 1u);
  // No guess reaches the log.
  for (const auto& record : logs.records()) {
    for (const auto& guess : guesses) {
      EXPECT_EQ(record.message.find(guess), std::string::npos) << record.message;
      EXPECT_EQ(record.error.value_or("").find(guess), std::string::npos) << *record.error;
    }
  }
  ui.answers.push_back(selectionOf({{"a", "a.txt"}}));
  EXPECT_EQ(post("/api/Zephrin/v2/prepare-upload?pin=4711", body, "--interface 127.0.0.99").status, 200);
}

}  // namespace
}  // namespace kestrow
