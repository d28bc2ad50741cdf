#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/ordered_map.h"
#include "core/runtime/clock.h"

namespace kestrow {

// Limits how often the receive PIN may be guessed: per address, and in total. The wrong-PIN counts
// per address live in the server state (`pinAttempts`); the cool-downs and the total live here, so a
// restart of the server does not lift them. Nothing an attacker can send washes out a count: a full
// table takes no new address (its guesses count against the total only) instead of evicting the
// oldest, so rotating through many source addresses gains no guesses beyond the total budget.
// The total's cool-down holds back only addresses new to this guard: one that gave the right PIN
// before, or that the caller knows (a favourite), keeps its own per-address budget, so guessing from
// strangers cannot lock the person's own devices out.
class PinAttemptGuard {
 public:
  struct Limits {
    int maxFailures = 5;  // wrong PINs in a row before the address has to wait
    std::chrono::milliseconds coolDown{60'000};
    std::size_t maxAddresses = 256;  // counts, cool-downs and addresses that knew the PIN kept at most
    // Wrong PINs from all addresses together within `totalWindow`; the last one refuses every PIN
    // check (even a right PIN) for `totalCoolDown`.
    std::size_t maxTotalFailures = 20;
    std::chrono::milliseconds totalWindow{60'000};
    std::chrono::milliseconds totalCoolDown{300'000};
  };
  enum class Verdict { allowed, refused, coolingDown };

  explicit PinAttemptGuard(const Clock& clock = Clock::system()) : PinAttemptGuard(clock, Limits{}) {}
  PinAttemptGuard(const Clock& clock, Limits limits) : _clock(clock), _limits(limits) {}

  // Checks the PIN sent by `ip` against `pin` and updates `attempts`. An absent or empty PIN is refused
  // without counting; a success clears the address's count; the last allowed failure starts the cool-
  // down, during which every offer of the address is refused unchecked. While the total budget is
  // spent every offer is refused unchecked, except from an address that gave the right PIN before or
  // that is `known` to the caller.
  Verdict check(const std::string& pin, const std::optional<std::string>& sent, const std::string& ip,
                OrderedMap<std::int64_t>& attempts, bool known = false);

  // Until when the spent total budget refuses the PINs of addresses new to this guard; none while it
  // does not. `lockAddresses` is how many addresses sent the wrong PINs that spent it.
  std::optional<std::chrono::steady_clock::time_point> lockedUntil() const;
  std::size_t lockAddresses() const { return _lockAddresses; }

  // Compares in time that depends on neither text's content.
  static bool pinEquals(std::string_view expected, std::string_view given);
  // For secrets of a length that is no secret (the tokens this program hands out): compares in time
  // that depends on the content of neither, without digesting them first.
  static bool tokenEquals(std::string_view expected, std::string_view given);

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Counts one wrong PIN against the total; true when that spent the budget.
  bool spendTotal(TimePoint now, const std::string& ip);

  const Clock& _clock;
  Limits _limits;
  std::map<std::string, TimePoint> _coolingUntil;
  std::deque<std::pair<TimePoint, std::string>> _recentFailures;  // at most maxTotalFailures
  std::optional<TimePoint> _totalCoolingUntil;
  std::size_t _lockAddresses = 0;
  // Addresses that gave the right PIN, the latest last; only the PIN puts one here.
  std::deque<std::string> _rightBefore;
};

}  // namespace kestrow
