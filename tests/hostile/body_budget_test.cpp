#include <thread>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Offer bodies announced whole and sent half: each holds its share of the memory for bodies until it
// ends. `from` devices, `each` connections per device.
std::vector<RawConnection> halfSentOffers(const std::vector<std::string>& from, int each, int port,
                                          std::size_t announced) {
  const std::string head = "POST " + offerPath +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(announced) +
                           "\r\n\r\n{\"files\":\"";
  const std::string half(announced / 2, 'x');
  std::vector<RawConnection> out;
  for (const auto& address : from) {
    for (int i = 0; i < each; ++i) {
      out.emplace_back(address, port);
      out.back().send(head + half);
    }
  }
  return out;
}

std::vector<std::tuple<std::string, std::string, std::int64_t>> manyFiles(int count) {
  std::vector<std::tuple<std::string, std::string, std::int64_t>> files;
  for (int i = 0; i < count; ++i)
    files.emplace_back("f" + std::to_string(i), "file-" + std::to_string(i) + ".txt", 1);
  return files;
}

TEST_F(HostileTest, one_device_filling_the_memory_for_bodies_leaves_room_for_another) {
  start();
  // 16 offers of 8 MiB half sent: 64 MiB, the whole budget, from one address.
  auto held = halfSentOffers({hostileDevice}, 16, port(), 8 << 20);
  // They are all under way before the honest device comes.
  EXPECT_EQ(exchange(hostileDevice, port(), httpRequest("POST", cancelPath)).status, 403);
  const Reply reply = post(honestDevice, offerPath, offer(manyFiles(2000)), 10s);
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_TRUE(receiver->alive());
}

TEST_F(HostileTest, memory_taken_by_half_sent_bodies_is_given_back_when_they_end) {
  start();
  EXPECT_EQ(exchange(honestDevice, port(), httpRequest("POST", cancelPath)).status, 403);
  const std::size_t idle = receiver->residentBytes();
  {
    std::vector<std::string> devices;
    for (int i = 0; i < 8; ++i) devices.push_back("127.0.5." + std::to_string(i));
    // 128 bodies of 1 MiB half sent: 64 MiB held at once.
    auto held = halfSentOffers(devices, 16, port(), 1 << 20);
    const auto arrived = SteadyClock::now() + 10s;
    while (receiver->residentBytes() <= idle + (48u << 20) && SteadyClock::now() < arrived) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_GT(receiver->residentBytes(), idle + (48u << 20)) << "the bodies did not arrive";
  }
  // Closed by the devices: the receiver lets go of them as it notices. A generous bound: within
  // 32 MiB of the idle level, within 10 s.
  const auto deadline = SteadyClock::now() + 10s;
  std::size_t resident = receiver->residentBytes();
  while (resident > idle + (32u << 20) && SteadyClock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
    resident = receiver->residentBytes();
  }
  EXPECT_LE(resident, idle + (32u << 20))
      << "idle " << (idle >> 20) << " MiB, after " << (resident >> 20) << " MiB";
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
