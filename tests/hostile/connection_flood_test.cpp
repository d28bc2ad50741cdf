#include <atomic>
#include <thread>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

TEST_F(HostileTest, device_holding_300_connections_does_not_lock_out_another_device) {
  start();
  // Half the connections sit idle; the other half send a request head a byte at a time and never
  // finish it.
  std::vector<RawConnection> idle, trickling;
  for (int i = 0; i < 300; ++i) {
    try {
      auto& group = i % 2 ? trickling : idle;
      group.emplace_back(hostileDevice, port());
      if (i % 2) group.back().send("POST " + offerPath + " HTTP/1.1\r\nX-Slow: ");
    } catch (const std::system_error&) {
      // A receiver that refuses the surplus outright is doing its job.
    }
  }
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    while (!done) {
      for (auto& connection : trickling) connection.send("a");
      std::this_thread::sleep_for(200ms);
    }
  });

  const Reply reply = post(honestDevice, offerPath, offer({{"a", "a.txt", 3}}), 10s);
  done = true;
  trickle.join();

  EXPECT_EQ(reply.status, 200) << (reply.timedOut ? "no answer within 10 s" : reply.body);
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
