#include <thread>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// A request that starts normally and then goes on at one byte a second, each byte well within the
// time a single read may wait, so that only a deadline on the whole head or body can end it.
struct SlowCase {
  std::string name;
  std::string start;
};

// Shortened so that a slow peer is dropped within seconds; a read may wait 5 s for its next byte.
const std::vector<std::string> shortDeadlines{"--quick-save", "--head-timeout-ms", "2000", "--io-timeout-ms",
                                              "5000",         "--body-timeout-ms", "2000"};

TEST_F(HostileTest, request_sent_a_byte_a_second_is_dropped) {
  const std::string body = offer({{"a", "a.txt", 3}});
  const std::vector<SlowCase> cases{
      {"head", "POST " + offerPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "},
      {"offer body", "POST " + offerPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                         std::to_string(body.size() + 1000) + "\r\n\r\n" + body.substr(0, 1)},
  };
  start(shortDeadlines);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(hostileDevice, port());
    ASSERT_TRUE(connection.send(c.start));
    bool dropped = false;
    for (int second = 0; second < 8 && !dropped; ++second) {
      dropped = connection.endedByPeer(1s) || !connection.send("a");
    }
    EXPECT_TRUE(dropped) << "still open after 8 s";
  }
  EXPECT_TRUE(receiver->alive());
  offerAccepted(honestDevice, {{"a", "a.txt", 3}});
}

}  // namespace
}  // namespace kestrow::hostile
