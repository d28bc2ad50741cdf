#include "core/net/server/pin_attempt_guard.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using Verdict = PinAttemptGuard::Verdict;

class PinAttemptGuardTest : public ::testing::Test {
 protected:
  Verdict guess(const std::string& ip, const std::string& pin = "0000") {
    return guard.check("4711", pin, ip, attempts);
  }
  static std::string address(int i) {
    return "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
  }

  FakeClock clock;
  PinAttemptGuard guard{clock};
  OrderedMap<std::int64_t> attempts;
};

TEST_F(PinAttemptGuardTest, a_device_rotating_through_many_addresses_is_stopped_by_the_total_budget) {
  // Four wrong PINs per address never reach the per-address limit; 300 addresses used to mean 1,200
  // guesses without a single refusal.
  int refused = 0;
  bool locked = false;
  for (int i = 0; i < 300 && !locked; ++i) {
    for (int j = 0; j < 4 && !locked; ++j) {
      locked = guess(address(i)) == Verdict::coolingDown;
      if (!locked) ++refused;
    }
  }
  EXPECT_TRUE(locked);
  EXPECT_EQ(refused, 20);
  // Every PIN check is refused now, the right one from an unknown address too, until the cool-down ends.
  EXPECT_EQ(guess("10.9.9.9", "4711"), Verdict::coolingDown);
  clock.advance(std::chrono::minutes(4));
  EXPECT_EQ(guess("10.9.9.9", "4711"), Verdict::coolingDown);
  clock.advance(std::chrono::minutes(1));
  EXPECT_EQ(guess("10.9.9.9", "4711"), Verdict::allowed);
}

TEST_F(PinAttemptGuardTest, the_lock_tells_how_many_addresses_guessed_and_when_it_ends) {
  EXPECT_FALSE(guard.lockedUntil());
  // Five addresses, four wrong PINs each: the twentieth spends the total.
  for (int i = 0; i < 20; ++i) guess(address(i / 4));
  ASSERT_TRUE(guard.lockedUntil());
  EXPECT_EQ(*guard.lockedUntil(), clock.steadyNow() + std::chrono::minutes(5));
  EXPECT_EQ(guard.lockAddresses(), 5u);
  clock.advance(std::chrono::minutes(5));
  EXPECT_FALSE(guard.lockedUntil()) << "the lock ends on time, whether or not anyone asks again";
}

TEST_F(PinAttemptGuardTest, wrong_pins_spread_over_time_stay_within_the_total_budget) {
  // A handful of typing errors a minute, for an hour, from many devices: never a lock-out.
  for (int minute = 0; minute < 60; ++minute) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(guess(address(minute * 10 + i)), Verdict::refused);
    clock.advance(std::chrono::minutes(1));
  }
  EXPECT_EQ(guess("10.9.9.9", "4711"), Verdict::allowed);
}

TEST_F(PinAttemptGuardTest, a_full_table_never_forgets_an_attackers_count) {
  PinAttemptGuard small(clock, {.maxAddresses = 4, .maxTotalFailures = 1000});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(small.check("4711", "0000", "10.0.0.1", attempts), Verdict::refused);
  // Other addresses fill the table and go on guessing; none of them pushes the first one out.
  for (int i = 2; i < 40; ++i) small.check("4711", "0000", address(i), attempts);
  const std::int64_t* kept = attempts.find("10.0.0.1");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*kept, 4);
  EXPECT_EQ(small.check("4711", "0000", "10.0.0.1", attempts), Verdict::refused);
  EXPECT_EQ(small.check("4711", "4711", "10.0.0.1", attempts), Verdict::coolingDown);
}

TEST_F(PinAttemptGuardTest, the_total_cool_down_holds_back_only_addresses_new_to_the_guard) {
  // The person's own devices: one that gave the right PIN before, and one the caller knows.
  EXPECT_EQ(guess("10.8.0.1", "4711"), Verdict::allowed);
  for (int i = 0; i < 20; ++i) guess(address(i / 4));
  ASSERT_EQ(guess("10.9.9.9", "4711"), Verdict::coolingDown) << "the strangers spent the total";

  EXPECT_EQ(guess("10.8.0.1", "4711"), Verdict::allowed);
  EXPECT_EQ(guard.check("4711", "4711", "10.8.0.2", attempts, true), Verdict::allowed);
  // Each keeps its own per-address budget: four wrong PINs, then its own cool-down.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(guard.check("4711", "0000", "10.8.0.2", attempts, true), Verdict::refused);
  EXPECT_EQ(guard.check("4711", "0000", "10.8.0.2", attempts, true), Verdict::refused);
  EXPECT_EQ(guard.check("4711", "4711", "10.8.0.2", attempts, true), Verdict::coolingDown);
  // A stranger's right PIN still waits for the end of the total's cool-down.
  EXPECT_EQ(guess("10.9.9.8", "4711"), Verdict::coolingDown);
}

}  // namespace
}  // namespace kestrow
