// A browser's request for the shared files: the person's answer, the PIN, auto-accept, waiting limits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "send_controller_fixture.h"

namespace kestrow::testing {
namespace {

TEST_F(SendControllerTest, a_request_waits_for_the_user_and_accept_gives_the_file_list) {
  share({diskFile("one.txt", "1"), diskFile("two.txt", "22")});
  auto request = prepareLater();
  waitForWaitingSession("127.0.0.1");
  const auto waiting = webShare()->sessions.at("127.0.0.1");
  EXPECT_EQ(waiting.ip, "127.0.0.1");
  EXPECT_EQ(waiting.deviceInfo, "Chrome (Linux)");
  EXPECT_EQ(request.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

  onLoop([&] { server->acceptWebSendRequest("127.0.0.1"); });
  const auto answer = request.get();
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto json = answer.json();
  EXPECT_EQ(json["sessionId"], "127.0.0.1");
  EXPECT_EQ(json["info"]["alias"], "Quiet Fox");
  EXPECT_EQ(json["info"]["version"], "2.1");
  EXPECT_EQ(json["info"]["fingerprint"], identity().certificateHash);
  EXPECT_EQ(json["info"]["download"], true);
  EXPECT_EQ(json["info"]["id"], "own-uuid");
  std::vector<std::string> names;
  for (const auto& [id, file] : json["files"].items()) {
    EXPECT_EQ(file["id"], id);
    names.push_back(file["fileName"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_FALSE(webShare()->sessions.at("127.0.0.1").responseHandler);

  // The same browser comes back with its session id: no PIN, no question.
  setPin("4321");
  const auto again = prepare("?sessionId=127.0.0.1");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.json()["files"].size(), 2u);
  // Another address naming that session goes through the PIN check and gets a session of its own.
  EXPECT_EQ(prepare("?sessionId=127.0.0.1", "127.0.0.2").status, 401);
  auto other = prepareLater("?sessionId=127.0.0.1&pin=4321", "127.0.0.2");
  waitForWaitingSession("127.0.0.2", 2);
  onLoop([&] { server->acceptWebSendRequest("127.0.0.2"); });
  EXPECT_EQ(other.get().json()["sessionId"], "127.0.0.2");
}

TEST_F(SendControllerTest, a_declined_request_is_rejected_and_its_session_removed) {
  share({diskFile("one.txt", "1")});
  auto request = prepareLater();
  waitForWaitingSession("127.0.0.1");
  onLoop([&] { server->declineWebSendRequest("127.0.0.1"); });
  const auto answer = request.get();
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(answer.message(), "File transfer rejected.");
  EXPECT_TRUE(webShare()->sessions.empty());
}

TEST_F(SendControllerTest, a_newer_request_of_an_address_ends_the_earlier_wait_and_takes_the_answer) {
  share({diskFile("one.txt", "1")});
  auto first = prepareLater();
  waitForWaitingSession("127.0.0.1");
  const auto firstChannel = webShare()->sessions.at("127.0.0.1").responseHandler;
  auto second = prepareLater();
  waitForShare([&](const WebSendState& s) {
    const auto* session = s.sessions.find("127.0.0.1");
    return session && session->responseHandler && session->responseHandler != firstChannel;
  });
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto earlier = first.get();
  EXPECT_EQ(earlier.status, 403);
  EXPECT_EQ(earlier.message(), "File transfer rejected.");
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  onLoop([&] { server->acceptWebSendRequest("127.0.0.1"); });
  EXPECT_EQ(second.get().status, 200);
  EXPECT_EQ(webShare()->sessions.size(), 1u);
}

TEST_F(SendControllerTest, a_wrong_pin_is_refused_and_five_lock_the_address_out_for_a_minute) {
  share({diskFile("one.txt", "1")});
  setPin("2580");
  setAutoAccept(true);
  EXPECT_EQ(prepare().status, 401);
  EXPECT_EQ(prepare().message(), "Invalid pin.");
  for (int i = 0; i < 5; ++i) {
    const auto answer = prepare("?pin=1111");
    EXPECT_EQ(answer.status, 401) << i;
    EXPECT_EQ(answer.message(), "Invalid pin.");
  }
  const auto locked = prepare("?pin=2580");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.message(), "Too many attempts.");
  // Another address is not held by this one's wrong guesses.
  EXPECT_EQ(prepare("?pin=2580", "127.0.0.2").status, 200);
  clock.advance(std::chrono::seconds(61));
  EXPECT_EQ(prepare("?pin=2580").status, 200);
}

TEST_F(SendControllerTest, auto_accept_answers_at_once_and_a_server_restart_ends_the_share) {
  settings->update([](SettingsState& s) { s.shareViaLinkAutoAccept = true; });
  share({diskFile("one.txt", "1")});
  EXPECT_TRUE(webShare()->autoAccept);
  const auto answer = prepare();
  EXPECT_EQ(answer.status, 200);
  EXPECT_FALSE(webShare()->sessions.at("127.0.0.1").responseHandler);

  // A request left waiting ends with the server; the next start has no share.
  setAutoAccept(false);
  auto waiting = prepareLater("", "127.0.0.2");
  waitForWaitingSession("127.0.0.2", 2);
  port = onLoop([&] { return static_cast<int>(server->restartServerFromSettings()->port); });
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(waiting.get().status, 200);
  EXPECT_FALSE(webShare());
  EXPECT_EQ(fetch("GET", "/").status, 403);
}

// Browsers that the person never answers: each waits a short time here, and only one at once.
class WaitingRequestTest : public SendControllerTest {
 protected:
  WaitingRequestTest() {
    controllerOptions.waitingTimeout = std::chrono::milliseconds(300);
    controllerOptions.maxWaitingRequests = 1;
  }
};

TEST_F(WaitingRequestTest, an_unanswered_request_ends_as_declined_and_only_so_many_wait_at_once) {
  share({diskFile("one.txt", "1")});
  auto waiting = prepareLater();
  waitForWaitingSession("127.0.0.1");
  const auto refused = prepare("", "127.0.0.2");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.message(), "Too many requests waiting.");

  // Just short of the time-out the request still waits; the time-out ends it.
  clock.advance(std::chrono::milliseconds(299));
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto answer = waiting.get();
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(answer.message(), "File transfer rejected.");
  EXPECT_TRUE(webShare()->sessions.empty()) << "the request left the person's screen";
}

// A browser whose page closed while it waited: it sent its request and closed the connection.
int requestAndClose(int port, const std::string& from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const std::string request =
      "POST /api/Zephrin/v2/prepare-download HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
  const auto sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(request.size()) ? fd : (::close(fd), -1);
}

TEST_F(WaitingRequestTest, a_browser_that_closed_while_waiting_leaves_the_list_and_frees_its_place) {
  share({diskFile("one.txt", "1")});
  const int fd = requestAndClose(port, "127.0.0.5");
  ASSERT_GE(fd, 0);
  waitForWaitingSession("127.0.0.5");
  ::close(fd);

  waitForShare([](const WebSendState& s) { return s.sessions.empty(); });
  // Its place is free: the next browser waits for the person, rather than being turned away.
  auto next = prepareLater("", "127.0.0.6");
  waitForWaitingSession("127.0.0.6");
  onLoop([&] { server->acceptWebSendRequest("127.0.0.6"); });
  EXPECT_EQ(next.get().status, 200);
}

TEST_F(SendControllerTest, a_session_whose_browser_went_quiet_ends_and_one_kept_by_its_page_stays) {
  share({diskFile("one.txt", "1")});
  setAutoAccept(true);
  ASSERT_EQ(prepare("", "127.0.0.1").status, 200);
  ASSERT_EQ(prepare("", "127.0.0.2").status, 200);
  const auto idle = controllerOptions.sessionIdleTimeout;

  // The page of 127.0.0.2 stays open and says so every 20 s; 127.0.0.1 has gone.
  for (auto passed = std::chrono::milliseconds(0); passed + std::chrono::seconds(20) < idle + idle;
       passed += std::chrono::seconds(20)) {
    clock.advance(std::chrono::seconds(20));
    EXPECT_EQ(prepare("?keep=1&sessionId=127.0.0.2", "127.0.0.2").status, 200);
  }
  waitForShare([](const WebSendState& s) { return !s.sessions.contains("127.0.0.1"); });
  EXPECT_TRUE(webShare()->sessions.contains("127.0.0.2"));

  // A page whose session has ended hears so, and asking to keep it makes no new one.
  const auto ended = prepare("?keep=1&sessionId=127.0.0.1", "127.0.0.1");
  EXPECT_EQ(ended.status, 410);
  EXPECT_FALSE(webShare()->sessions.contains("127.0.0.1"));
  // A reload asks anew and is let in.
  EXPECT_EQ(prepare("?sessionId=127.0.0.1", "127.0.0.1").status, 200);
}

}  // namespace
}  // namespace kestrow::testing
