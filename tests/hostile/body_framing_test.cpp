#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// A request whose body framing the receiver cannot trust, with a second request pipelined behind
// it: the answers that are right, and the second request must never run (a front end that framed
// the body the other way would have judged it as part of the first).
struct Framing {
  std::string name;
  std::string headers;
  std::set<int> statuses;  // 0: closed without an answer
};

TEST_F(HostileTest, body_framed_by_an_unknown_coding_is_refused_and_the_connection_closed) {
  const std::string body = offer({{"a", "a.txt", 3}});
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  const std::vector<Framing> cases{
      {"unknown coding beside a length", "Transfer-Encoding: gzip\r\n" + length, {501}},
      {"unknown coding alone", "Transfer-Encoding: gzip\r\n", {501}},
      {"unknown coding before chunked", "Transfer-Encoding: gzip, chunked\r\n", {501}},
      {"chunked beside a length", "Transfer-Encoding: chunked\r\n" + length, {0, 400}},
  };
  const std::string smuggled = "GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(hostileDevice, port());
    connection.send("POST " + offerPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers + "\r\n" + body +
                    smuggled);
    const Reply first = connection.readReply(5s);
    EXPECT_TRUE(c.statuses.count(first.status)) << "status " << first.status << ": " << first.body;
    if (first.status != 0) {
      EXPECT_TRUE(first.isJsonMessage()) << first.body;
    }
    const Reply second = connection.readReply(2s);
    EXPECT_EQ(second.status, 0) << "the pipelined request ran: " << second.body;
    EXPECT_FALSE(second.timedOut) << "the connection was left open";
  }
  // No session came of any of them.
  offerAccepted(honestDevice, {{"a", "a.txt", 3}});
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
