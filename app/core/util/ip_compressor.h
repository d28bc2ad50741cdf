#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrow {

// A code that the user types does not decode.
class InvalidCodeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The short password code for pairing: an IPv4 address as one 32-bit number written in base 31 over
// an alphabet without the look-alikes I, L, O, 0 and 1, most significant digit first.
class IpCompressor {
 public:
  static constexpr std::string_view alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  static constexpr std::size_t maxCodeLength = 7;  // 31^7 > 2^32

  // "" for "", else the code. Throws std::invalid_argument ("Invalid IPv4 address") unless the text
  // is four dot-separated decimal numbers of 0 to 255.
  static std::string compressIp(std::string_view ip);

  // The address of a code, "0.0.0.0" for "". Case-sensitive: callers upper-case what the user typed.
  // Throws InvalidCodeError for a character outside the alphabet or a value beyond 32 bits, so a
  // typo never turns into some other address.
  static std::string decompressIp(std::string_view code);

 private:
  static std::string toBase36(std::uint32_t number);
  static std::uint32_t fromBase36(std::string_view code);
};

}  // namespace kestrow
