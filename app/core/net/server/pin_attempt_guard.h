#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/ordered_map.h"
#include "core/runtime/clock.h"

namespace kestrow {

// Limits how often one address may guess the receive PIN. The wrong-PIN counts live in the server
// state (`pinAttempts`); the cool-downs live here, so a restart of the server does not lift them.
class PinAttemptGuard {
 public:
  struct Limits {
    int maxFailures = 5;  // wrong PINs in a row before the address has to wait
    std::chrono::milliseconds coolDown{60'000};
    std::size_t maxAddresses = 256;  // counts and cool-downs kept at most
  };
  enum class Verdict { allowed, refused, coolingDown };

  explicit PinAttemptGuard(const Clock& clock = Clock::system()) : PinAttemptGuard(clock, Limits{}) {}
  PinAttemptGuard(const Clock& clock, Limits limits) : _clock(clock), _limits(limits) {}

  // Checks the PIN sent by `ip` against `pin` and updates `attempts`. An absent or empty PIN is refused
  // without counting; a success clears the address's count; the last allowed failure starts the cool-
  // down, during which every offer of the address is refused unchecked.
  Verdict check(const std::string& pin, const std::optional<std::string>& sent, const std::string& ip,
                OrderedMap<std::int64_t>& attempts);

  // Compares in time that depends on neither text's content.
  static bool pinEquals(std::string_view expected, std::string_view given);

 private:
  const Clock& _clock;
  Limits _limits;
  std::map<std::string, std::chrono::steady_clock::time_point> _coolingUntil;
};

}  // namespace kestrow
