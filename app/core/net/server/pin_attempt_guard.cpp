#include "core/net/server/pin_attempt_guard.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <set>

namespace kestrow {

namespace {

std::array<unsigned char, SHA256_DIGEST_LENGTH> digest(std::string_view text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> out{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
  return out;
}

}  // namespace

bool PinAttemptGuard::pinEquals(std::string_view expected, std::string_view given) {
  // Digests first, so neither the length nor the first differing byte shows in the timing.
  const auto a = digest(expected);
  const auto b = digest(given);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool PinAttemptGuard::tokenEquals(std::string_view expected, std::string_view given) {
  return expected.size() == given.size() &&
         CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

std::optional<std::chrono::steady_clock::time_point> PinAttemptGuard::lockedUntil() const {
  if (!_totalCoolingUntil || _clock.steadyNow() >= *_totalCoolingUntil) return std::nullopt;
  return _totalCoolingUntil;
}

bool PinAttemptGuard::spendTotal(TimePoint now, const std::string& ip) {
  while (!_recentFailures.empty() && now - _recentFailures.front().first >= _limits.totalWindow) {
    _recentFailures.pop_front();
  }
  _recentFailures.emplace_back(now, ip);
  if (_recentFailures.size() < _limits.maxTotalFailures) return false;
  std::set<std::string_view> addresses;
  for (const auto& failure : _recentFailures) addresses.insert(failure.second);
  _lockAddresses = addresses.size();
  _recentFailures.clear();
  _totalCoolingUntil = now + _limits.totalCoolDown;
  return true;
}

PinAttemptGuard::Verdict PinAttemptGuard::check(const std::string& pin,
                                                const std::optional<std::string>& sent, const std::string& ip,
                                                OrderedMap<std::int64_t>& attempts, bool known) {
  const auto now = _clock.steadyNow();
  const bool familiar =
      known || std::find(_rightBefore.begin(), _rightBefore.end(), ip) != _rightBefore.end();
  if (_totalCoolingUntil) {
    if (now < *_totalCoolingUntil && !familiar) return Verdict::coolingDown;
    if (now >= *_totalCoolingUntil) _totalCoolingUntil.reset();
  }
  if (auto cooling = _coolingUntil.find(ip); cooling != _coolingUntil.end()) {
    if (now < cooling->second) return Verdict::coolingDown;
    _coolingUntil.erase(cooling);
  }
  if (sent && pinEquals(pin, *sent)) {
    attempts.erase(ip);
    std::erase(_rightBefore, ip);
    _rightBefore.push_back(ip);
    if (_rightBefore.size() > _limits.maxAddresses) _rightBefore.pop_front();
    return Verdict::allowed;
  }
  if (!sent || sent->empty()) return Verdict::refused;

  if (spendTotal(now, ip)) return Verdict::refused;
  const std::int64_t* current = attempts.find(ip);
  // A full table keeps what it counts: the new address is held by the total budget alone.
  // A familiar address is not held by the total's cool-down, so its own count must always be kept.
  if (!current && attempts.size() >= _limits.maxAddresses && !familiar) return Verdict::refused;
  const std::int64_t count = (current ? *current : 0) + 1;
  if (count >= _limits.maxFailures) {
    if (_coolingUntil.size() >= _limits.maxAddresses) {
      std::erase_if(_coolingUntil, [now](const auto& entry) { return entry.second <= now; });
    }
    if (_coolingUntil.size() < _limits.maxAddresses || familiar) {
      attempts.erase(ip);
      _coolingUntil[ip] = now + _limits.coolDown;
      return Verdict::refused;
    }
    // No room for one more cool-down: the count stays at its limit, so every further wrong PIN of
    // the address tries again, and the total budget still holds it.
  }
  attempts.insertOrAssign(ip, count);
  return Verdict::refused;
}

}  // namespace kestrow
