/*
 * Converts between dotted IPv4 text and the pairing code. compressIp parses four octets into one
 * 32-bit number and writes it in the alphabet's base; decompressIp reads a code back into a number
 * and prints its four bytes. Both directions are strict and throw rather than return a partial
 * result.
 */
#include "core/util/ip_compressor.h"

#include <charconv>

#include <fmt/format.h>

namespace kestrow {
namespace {

// Taken from the alphabet so that the two never disagree; 64-bit so that digit arithmetic in
// fromBase36 cannot wrap.
constexpr std::uint64_t kBase = IpCompressor::alphabet.size();

std::uint32_t parseOctet(std::string_view part) {
  unsigned value = 0;
  const auto* end = part.data() + part.size();
  // At most three digits, no sign, no blanks: "010" is still ten, as the decimal reading would be.
  if (part.empty() || part.size() > 3) throw std::invalid_argument("Invalid IPv4 address");
  const auto [ptr, ec] = std::from_chars(part.data(), end, value);
  if (ec != std::errc{} || ptr != end || value > 255) throw std::invalid_argument("Invalid IPv4 address");
  return value;
}

}  // namespace

std::string IpCompressor::compressIp(std::string_view ip) {
  if (ip.empty()) return {};
  std::uint32_t number = 0;
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = ip.find('.', start);
    const auto part = ip.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Counting before parsing stops at a fifth part: "1.2.3.4.5" throws here, "1.2.3" at the check
    // after the loop, and "1..2.3.4" in parseOctet on the empty part.
    if (++parts > 4) throw std::invalid_argument("Invalid IPv4 address");
    number = (number << 8) | parseOctet(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts != 4) throw std::invalid_argument("Invalid IPv4 address");
  return toBase36(number);
}

std::string IpCompressor::decompressIp(std::string_view code) {
  const std::uint32_t n = fromBase36(code);
  return fmt::format("{}.{}.{}.{}", (n >> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255);
}

// The name stays from the code's first form; the base is the alphabet's size.
std::string IpCompressor::toBase36(std::uint32_t number) {
  std::string reversed;
  std::uint64_t n = number;
  do {
    reversed.push_back(alphabet[n % kBase]);
    n /= kBase;
  } while (n != 0);
  return {reversed.rbegin(), reversed.rend()};
}

std::uint32_t IpCompressor::fromBase36(std::string_view code) {
  // Seven digits stay far inside 64 bits, so the range check after the loop sees the true value.
  if (code.size() > maxCodeLength) throw InvalidCodeError("The code is too long");
  std::uint64_t n = 0;
  for (const char c : code) {
    const auto digit = alphabet.find(c);
    if (digit == std::string_view::npos) throw InvalidCodeError("The code holds a character it cannot have");
    n = n * kBase + digit;
  }
  if (n > 0xFFFFFFFFull) throw InvalidCodeError("The code is not an IPv4 address");
  return static_cast<std::uint32_t>(n);
}

}  // namespace kestrow
