#include <atomic>
#include <thread>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Offers until one is taken or the deadline passes; the last answer.
Reply offerUntilTaken(const std::function<Reply()>& offerOnce, std::chrono::seconds limit) {
  Reply reply;
  const auto deadline = SteadyClock::now() + limit;
  do {
    reply = offerOnce();
    if (reply.status == 409) std::this_thread::sleep_for(250ms);
  } while (reply.status == 409 && SteadyClock::now() < deadline);
  return reply;
}

TEST_F(HostileTest, offer_larger_than_the_free_space_is_refused_without_a_session) {
  start();
  std::vector<std::tuple<std::string, std::string, std::int64_t>> files;
  for (int i = 0; i < 99'999; ++i)
    files.emplace_back(std::to_string(i), std::to_string(i) + ".bin", 1LL << 40);
  const Reply reply = post(hostileDevice, offerPath, offer(files), 30s);
  EXPECT_EQ(reply.status, 500) << reply.body;
  EXPECT_TRUE(reply.isJsonMessage()) << reply.body;
  offerAccepted(honestDevice, {{"a", "a.txt", 3}});
  EXPECT_TRUE(receiver->alive());
}

TEST_F(HostileTest, upload_trickled_just_above_the_servers_floor_does_not_hold_the_session) {
  // The stall limit and the slow sender's grace shortened to 2 s; 5 KiB/s passes the server's own
  // floor of 4 KiB/s, but not the one a 1 GiB file sets.
  start({"--quick-save", "--session-stall-ms", "2000"});
  constexpr std::int64_t size = 1LL << 30;
  const AcceptedOffer held = offerAccepted(hostileDevice, {{"f", "huge.bin", size}});
  ASSERT_FALSE(held.sessionId.empty());
  RawConnection upload(hostileDevice, port());
  ASSERT_TRUE(upload.send("POST " + uploadTarget(held, "f") +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(size) +
                          "\r\n\r\n"));
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    const std::string second(5 * 1024, 'x');
    while (!done && upload.send(second)) std::this_thread::sleep_for(1s);
  });

  const Reply reply = offerUntilTaken(
      [&] {
        return post(honestDevice, offerPath, offer({{"a", "a.txt", 3}}));
      },
      20s);
  done = true;
  trickle.join();
  EXPECT_EQ(reply.status, 200) << (reply.status == 409 ? "still blocked after 20 s" : reply.body);
  EXPECT_TRUE(upload.endedByPeer(5s)) << "the trickling upload was left open";
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
