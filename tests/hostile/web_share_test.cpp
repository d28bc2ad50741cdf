#include <sys/socket.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

const std::string prepareDownloadPath = "/api/Zephrin/v2/prepare-download";

class WebShareTest : public HostileTest {
 protected:
  // A shared file larger than loopback's socket buffers take, so that a download nobody reads stays
  // under way.
  fs::path sharedFile() {
    const fs::path file = destination().parent_path() / "shared.bin";
    if (!fs::exists(file)) {
      std::ofstream out(file, std::ios::binary);
      const std::string mebibyte(1 << 20, 's');
      for (int i = 0; i < 32; ++i) out << mebibyte;
    }
    return file;
  }

  // The browser's session (its address) and the id of the one shared file, once let in.
  std::pair<std::string, std::string> session(const std::string& browser) {
    const Reply reply = post(browser, prepareDownloadPath, {}, 5s);
    EXPECT_EQ(reply.status, 200) << reply.body;
    const auto json = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.status != 200 || !json.is_object()) return {};
    return {json.value("sessionId", ""), json["files"].begin().key()};
  }

  static std::string downloadRequest(const std::pair<std::string, std::string>& session) {
    return "GET /api/Zephrin/v2/download?sessionId=" + session.first + "&fileId=" + session.second +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  }
};

TEST_F(WebShareTest, downloads_never_read_from_one_browser_leave_slots_for_another) {
  start({"--web-share", sharedFile().string(), "--web-share-auto-accept"});
  const auto hostile = session(hostileDevice);
  ASSERT_FALSE(hostile.first.empty());
  std::vector<RawConnection> stalled;
  for (int i = 0; i < 16; ++i) {
    stalled.emplace_back(hostileDevice, port());
    stalled.back().send(downloadRequest(hostile));
  }
  // Every one of them has been taken in (or refused) before the honest browser comes.
  EXPECT_EQ(exchange(hostileDevice, port(), httpRequest("POST", cancelPath)).status, 403);

  const auto honest = session(honestDevice);
  ASSERT_FALSE(honest.first.empty());
  RawConnection download(honestDevice, port());
  download.send(downloadRequest(honest));
  const Reply reply = download.readReply(20s);
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.body.size(), std::size_t{32} << 20);
  EXPECT_TRUE(receiver->alive());
}

TEST_F(WebShareTest, browsers_waiting_for_an_answer_do_not_make_the_page_unreachable) {
  start({"--web-share", sharedFile().string()});
  // One waiting request from each of 256 addresses; the person never answers.
  std::vector<RawConnection> waiting;
  for (int i = 0; i < 256; ++i) {
    try {
      waiting.emplace_back("127.0.4." + std::to_string(i), port());
      waiting.back().send(httpRequest("POST", prepareDownloadPath));
    } catch (const std::system_error&) {
      // Refused outright: the receiver is holding its own.
    }
  }
  for (int probe = 0; probe < 3; ++probe) {
    const Reply page = exchange(honestDevice, port(), httpRequest("GET", "/"), 5s);
    EXPECT_EQ(page.status, 200) << "probe " << probe << (page.timedOut ? ": no answer within 5 s" : "");
  }
  EXPECT_TRUE(receiver->alive());
}

// What came of one download read to its end: the status, the body bytes received, and whether the
// receiver cut it (closed or reset it before the whole file came).
struct Drained {
  int status = 0;
  std::size_t bytes = 0;
  bool cut = false;
};

Drained drain(RawConnection& connection, std::size_t fileSize) {
  const timeval wait{10, 0};
  ::setsockopt(connection.descriptor(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  Drained out;
  std::string head;
  bool inBody = false;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const auto n = ::recv(connection.descriptor(), buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.cut = out.bytes < fileSize && (n == 0 || errno == ECONNRESET);
      return out;
    }
    if (inBody) {
      out.bytes += static_cast<std::size_t>(n);
    } else {
      head.append(buffer.data(), static_cast<std::size_t>(n));
      const auto end = head.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      inBody = true;
      if (head.rfind("HTTP/1.1 ", 0) == 0) out.status = std::atoi(head.c_str() + 9);
      out.bytes = head.size() - end - 4;
    }
    if (out.bytes >= fileSize) return out;
  }
}

TEST_F(WebShareTest, browsers_that_closed_while_waiting_free_every_waiting_place) {
  start({"--web-share", sharedFile().string()});
  // As many browsers as may wait at once ask, and close their pages at once.
  for (int i = 1; i <= 32; ++i) {
    RawConnection gone("127.0.7." + std::to_string(i), port());
    gone.send(httpRequest("POST", prepareDownloadPath));
  }
  // The next browser waits for the person's answer instead of being turned away.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  Reply reply;
  do {
    RawConnection honest(honestDevice, port());
    honest.send(httpRequest("POST", prepareDownloadPath));
    reply = honest.readReply(1s);
    if (reply.status != 503) break;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(reply.timedOut) << reply.status << " " << reply.body;
  EXPECT_TRUE(receiver->alive());
}

TEST_F(WebShareTest, downloads_never_read_from_many_browsers_give_way_and_are_cut_well_before_a_minute) {
  const std::size_t fileSize = std::size_t{32} << 20;
  start({"--web-share", sharedFile().string(), "--web-share-auto-accept"});
  const auto began = std::chrono::steady_clock::now();
  // Eleven browsers hold every download slot with downloads they never read.
  std::vector<RawConnection> stalled;
  for (int browser = 1; browser <= 11; ++browser) {
    const std::string address = "127.0.6." + std::to_string(browser);
    const auto own = session(address);
    ASSERT_FALSE(own.first.empty());
    for (int i = 0; i < 6; ++i) {
      stalled.emplace_back(address, port());
      const int small = 64 * 1024;
      ::setsockopt(stalled.back().descriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      stalled.back().send(downloadRequest(own));
    }
  }

  // Another browser gets a slot within seconds, not once the stalled ones time out, and reads it all.
  const auto honest = session(honestDevice);
  ASSERT_FALSE(honest.first.empty());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  Drained got;
  do {
    RawConnection download(honestDevice, port());
    download.send(downloadRequest(honest));
    got = drain(download, fileSize);
    if (got.status != 503) break;
    std::this_thread::sleep_for(500ms);
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(got.status, 200) << "the honest browser got no slot within 10 s";
  EXPECT_EQ(got.bytes, fileSize);

  // Half a minute after they stopped reading, none of the stalled downloads is still under way.
  std::this_thread::sleep_until(began + 30s);
  int started = 0, running = 0;
  for (auto& connection : stalled) {
    const auto result = drain(connection, fileSize);
    if (result.status != 200) continue;  // refused: every slot was taken
    ++started;
    if (!result.cut) ++running;
  }
  EXPECT_GE(started, 64);
  EXPECT_EQ(running, 0) << "stalled downloads still held their slots after 30 s";
  EXPECT_TRUE(receiver->alive());
}

TEST_F(WebShareTest, sessions_of_browsers_gone_quiet_end_and_give_their_memory_back) {
  start({"--web-share", sharedFile().string(), "--web-share-auto-accept", "--web-share-session-idle-ms",
         "3000"});
  const auto browser = [](int i) {
    return "127.0." + std::to_string(9 + i / 250) + "." + std::to_string(1 + i % 250);
  };
  ASSERT_FALSE(session(honestDevice).first.empty());
  const std::size_t before = receiver->residentBytes();
  // Three hundred browsers each take a session and go.
  std::vector<std::pair<std::string, std::string>> sessions;
  for (int i = 0; i < 300; ++i) {
    sessions.push_back(session(browser(i)));
    ASSERT_FALSE(sessions.back().first.empty()) << browser(i);
  }

  // Once quiet for the idle time, a session ends: its id opens nothing any more. (Each look is at
  // another session: a download keeps the session it opens.)
  Reply download;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::size_t look = 0;
  do {
    std::this_thread::sleep_for(500ms);
    download = exchange(browser(static_cast<int>(look)), port(), downloadRequest(sessions[look]));
    ++look;
  } while (download.status == 200 && look < sessions.size() && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(download.status, 403) << "quiet sessions still open the files";
  const std::size_t after = receiver->residentBytes();
  EXPECT_LT(after, before + (std::size_t{8} << 20)) << "before " << before << ", after " << after;
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
