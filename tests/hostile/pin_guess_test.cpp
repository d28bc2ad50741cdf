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

TEST_F(HostileTest, guessing_from_rotating_addresses_does_not_lock_out_a_device_that_knew_the_pin) {
  start({"--quick-save", "--pin", "4711"});
  // The person's own device sends once with the right PIN before the guessing starts.
  const AcceptedOffer before = offerAccepted(honestDevice, {{"a", "a.txt", 3}}, "?pin=4711");
  ASSERT_EQ(post(honestDevice, uploadTarget(before, "a"), "abc").status, 200);

  // Four wrong PINs from each address, below its own limit, until every address is refused.
  int wrong = 0;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 4; ++j) wrong += post(deviceAddress(i), offerPath + "?pin=1234").status == 401;
  }
  EXPECT_LE(wrong, 20) << "the rotating guesser's budget";
  EXPECT_EQ(post("127.0.3.1", offerPath + "?pin=4711", offer({{"b", "b.txt", 1}})).status, 429)
      << "an address new to the receiver waits out the cool-down, the right PIN or not";

  const Reply again = post(honestDevice, offerPath + "?pin=4711", offer({{"b", "b.txt", 1}}));
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
