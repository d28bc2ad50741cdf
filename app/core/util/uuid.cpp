#include "core/util/uuid.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace kestrow {
namespace {

template <std::size_t N>
std::array<unsigned char, N> randomBytes() {
  std::array<unsigned char, N> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1)
    throw std::runtime_error("No random bytes available");
  return bytes;
}

std::string format(const std::array<unsigned char, 16>& b) {
  return fmt::format(
      "{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

}  // namespace

std::string Uuid::v4() {
  auto b = randomBytes<16>();
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  return format(b);
}

std::string Uuid::v1(const Clock& clock) {
  // 100-nanosecond intervals since 1582-10-15, the Gregorian reform.
  constexpr std::uint64_t gregorianOffset = 0x01B21DD213814000ULL;
  const auto sinceEpoch = clock.now().time_since_epoch();
  const auto ticks = static_cast<std::uint64_t>(
                         std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100) +
                     gregorianOffset;
  const auto random = randomBytes<8>();

  std::array<unsigned char, 16> b{};
  const auto timeLow = static_cast<std::uint32_t>(ticks & 0xFFFFFFFF);
  const auto timeMid = static_cast<std::uint16_t>((ticks >> 32) & 0xFFFF);
  const auto timeHigh = static_cast<std::uint16_t>(((ticks >> 48) & 0x0FFF) | 0x1000);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(timeLow >> (24 - 8 * i));
  b[4] = static_cast<unsigned char>(timeMid >> 8);
  b[5] = static_cast<unsigned char>(timeMid);
  b[6] = static_cast<unsigned char>(timeHigh >> 8);
  b[7] = static_cast<unsigned char>(timeHigh);
  b[8] = static_cast<unsigned char>((random[0] & 0x3F) | 0x80);
  b[9] = random[1];
  for (int i = 0; i < 6; ++i) b[10 + i] = random[2 + i];
  b[10] |= 0x01;  // multicast bit: a random node, not a network card's address
  return format(b);
}

}  // namespace kestrow
