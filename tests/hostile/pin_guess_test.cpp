#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// 127.0.1.0, 127.0.1.1, ...: one device per address.
std::string deviceAddress(int i) {
  return "127.0." + std::to_string(1 + i / 256) + "." + std::to_string(i % 256);
}

TEST_F(HostileTest, pin_guessed_from_300_addresses_is_refused_for_every_address) {
  start({"--quick-save", "--pin", "4711"});
  constexpr int devices = 300;
  // More rounds than one address may fail in a row: neither a per-address count nor one for all
  // addresses together lets the guessing go on.
  constexpr int rounds = 6;
  std::map<int, int> statuses;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < devices; ++i) {
      const std::string guess = std::to_string(1000 + (round * devices + i) % 9000);
      statuses[post(deviceAddress(i), offerPath + "?pin=" + guess).status]++;
    }
  }
  for (const auto& [status, count] : statuses) {
    EXPECT_TRUE(status == 401 || status == 429) << count << " guesses answered " << status;
  }

  std::vector<std::string> stillGuessing;
  for (int i = 0; i < devices; ++i) {
    const Reply reply = post(deviceAddress(i), offerPath + "?pin=1234");
    if (reply.status != 429)
      stillGuessing.push_back(deviceAddress(i) + " (" + std::to_string(reply.status) + ")");
  }
  EXPECT_TRUE(stillGuessing.empty()) << stillGuessing.size() << " addresses may still guess, the first "
                                     << (stillGuessing.empty() ? "" : stillGuessing.front());
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
