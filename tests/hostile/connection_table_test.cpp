#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// 127.0.2.0, 127.0.2.1, ...: the attacking devices, each at the cap of connections one address may
// hold.
std::string attacker(int i) {
  return "127.0.2." + std::to_string(i);
}
constexpr int attackers = 16;
constexpr int connectionsEach = 32;

// Kept alive: HTTP/1.1 without "Connection: close".
const std::string keptAliveRequest = "POST " + cancelPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// How each attacking connection holds its slot after connecting.
struct Hold {
  std::string name;
  bool https;
  std::string opening;
  bool readsAnswer;  // a kept-alive connection that was served once and then sits idle
};

// A desktop's usual descriptor limit: the table it gives is smaller than the attack.
const std::vector<std::string> desktopLimit{"--quick-save", "--descriptor-limit", "1024"};

TEST_F(HostileTest, devices_filling_the_connection_table_do_not_keep_another_device_out) {
  const std::vector<Hold> holds{
      {"kept alive and idle", false, keptAliveRequest, true},
      {"request head never finished", false, "POST " + cancelPath + " HTTP/1.1\r\nHost: x", false},
      // The first bytes of a TLS record header and of a ClientHello, then nothing.
      {"TLS handshake stalled", true, std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), false},
  };
  for (const auto& hold : holds) {
    SCOPED_TRACE(hold.name);
    std::vector<std::string> flags = desktopLimit;
    if (hold.https) flags.push_back("--https");
    start(flags);
    std::vector<RawConnection> held;
    for (int round = 0; round < connectionsEach; ++round) {
      for (int i = 0; i < attackers; ++i) {
        try {
          held.emplace_back(attacker(i), port());
          held.back().send(hold.opening);
          if (hold.readsAnswer) held.back().readReply(2s);
        } catch (const std::system_error&) {
          // Refused outright: the receiver is holding its own.
        }
      }
    }
    // Generous bounds for a loaded machine: an answer at all is what counts, and on a quiet one it
    // comes within milliseconds.
    for (int probe = 0; probe < 5; ++probe) {
      const std::string request = httpRequest("POST", cancelPath);
      const Reply reply = hold.https ? tlsExchange(honestDevice, port(), request, 5s)
                                     : exchange(honestDevice, port(), request, 5s);
      EXPECT_EQ(reply.status, 403) << "probe " << probe << (reply.timedOut ? ": no answer within 5 s" : "");
    }
    EXPECT_TRUE(receiver->alive());
  }
}

}  // namespace
}  // namespace kestrow::hostile
