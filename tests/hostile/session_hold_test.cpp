#include <atomic>
#include <fstream>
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

// 5 KiB/s passes the server's own floor of 4 KiB/s, but no link on a LAN is that slow: whatever the
// size offered, the trickle is cut and the next device is taken. The stall limit and the window of
// the rate shortened to 2 s.
TEST_F(HostileTest, upload_trickled_just_above_the_servers_floor_does_not_hold_the_session) {
  for (const std::int64_t size : {200'000'000LL, 1LL << 30}) {
    SCOPED_TRACE(size);
    start({"--quick-save", "--session-stall-ms", "2000"});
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
}

TEST_F(HostileTest, upload_at_a_few_hundred_kilobytes_a_second_finishes) {
  // The same 2 s window: 300 KB/s, a poor wireless link, is far above the rate a trickle is cut at.
  start({"--quick-save", "--session-stall-ms", "2000"});
  const std::string content = pattern(1'500'000);
  const AcceptedOffer accepted =
      offerAccepted(honestDevice, {{"f", "slow.bin", static_cast<std::int64_t>(content.size())}});
  ASSERT_FALSE(accepted.sessionId.empty());
  RawConnection upload(honestDevice, port());
  ASSERT_TRUE(upload.send(
      "POST " + uploadTarget(accepted, "f") +
      " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n"));
  constexpr std::size_t step = 30'000;  // every 100 ms
  for (std::size_t sent = 0; sent < content.size(); sent += step) {
    ASSERT_TRUE(upload.send(std::string_view(content).substr(sent, step))) << sent;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(upload.readReply().status, 200);
  std::ifstream saved(destination() / "slow.bin", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(saved), {}) == content);
}

}  // namespace
}  // namespace kestrow::hostile
