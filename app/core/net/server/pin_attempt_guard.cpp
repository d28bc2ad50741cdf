#include "core/net/server/pin_attempt_guard.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>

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

PinAttemptGuard::Verdict PinAttemptGuard::check(const std::string& pin,
                                                const std::optional<std::string>& sent, const std::string& ip,
                                                OrderedMap<std::int64_t>& attempts) {
  const auto now = _clock.steadyNow();
  if (auto cooling = _coolingUntil.find(ip); cooling != _coolingUntil.end()) {
    if (now < cooling->second) return Verdict::coolingDown;
    _coolingUntil.erase(cooling);
  }
  if (sent && pinEquals(pin, *sent)) {
    attempts.erase(ip);
    return Verdict::allowed;
  }
  if (!sent || sent->empty()) return Verdict::refused;

  const std::int64_t* current = attempts.find(ip);
  const std::int64_t count = (current ? *current : 0) + 1;
  if (count >= _limits.maxFailures) {
    attempts.erase(ip);
    if (_coolingUntil.size() >= _limits.maxAddresses) {
      std::erase_if(_coolingUntil, [now](const auto& entry) { return entry.second <= now; });
      if (_coolingUntil.size() >= _limits.maxAddresses) _coolingUntil.erase(_coolingUntil.begin());
    }
    _coolingUntil[ip] = now + _limits.coolDown;
    return Verdict::refused;
  }
  if (!current && attempts.size() >= _limits.maxAddresses) attempts.erase(attempts.begin()->first);
  attempts.insertOrAssign(ip, count);
  return Verdict::refused;
}

}  // namespace kestrow
