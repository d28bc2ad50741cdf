#include <fstream>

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
           " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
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

}  // namespace
}  // namespace kestrow::hostile
