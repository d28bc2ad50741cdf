#include "core/util/uuid.h"

#include <openssl/rand.h>
#include <pthread.h>
#include <string.h>

#include <array>
#include <cstring>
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

// Random bytes for v4 ids are drawn from OpenSSL's generator a block at a time: a call per id (each
// takes the generator's lock and asks the kernel for the process id) cost more than the rest of an
// offered file. Each thread has its own block; bytes handed out are wiped from it, and a forked child
// draws a fresh block.
struct RandomBlock {
  std::array<unsigned char, 1024> bytes{};
  std::size_t used = bytes.size();
};

thread_local RandomBlock randomBlock;

void discardBlockInChild() {
  ::explicit_bzero(randomBlock.bytes.data(), randomBlock.bytes.size());
  randomBlock.used = randomBlock.bytes.size();
}

[[maybe_unused]] const int forkHandler = ::pthread_atfork(nullptr, nullptr, discardBlockInChild);

std::array<unsigned char, 16> nextRandom16() {
  RandomBlock& block = randomBlock;
  if (block.used + 16 > block.bytes.size()) {
    if (RAND_bytes(block.bytes.data(), static_cast<int>(block.bytes.size())) != 1) {
      throw std::runtime_error("No random bytes available");
    }
    block.used = 0;
  }
  std::array<unsigned char, 16> out{};
  std::memcpy(out.data(), block.bytes.data() + block.used, out.size());
  ::explicit_bzero(block.bytes.data() + block.used, out.size());
  block.used += out.size();
  return out;
}

std::string format(const std::array<unsigned char, 16>& b) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // the dashes
    text[at++] = digits[b[i] >> 4];
    text[at++] = digits[b[i] & 0x0F];
  }
  return text;
}

}  // namespace

std::string Uuid::v4() {
  auto b = nextRandom16();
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
