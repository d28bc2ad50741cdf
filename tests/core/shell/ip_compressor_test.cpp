/*
 * Checks IpCompressor, which turns an IPv4 address into a short code and back. Fixed codes are
 * pinned, a strided sweep of the 32-bit range checks code length and round trips, and malformed
 * addresses or codes must throw.
 */
#include "core/util/ip_compressor.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

struct CodeCase {
  const char* ip;
  const char* code;
};

TEST(IpCompressor, known_addresses_have_the_codes_users_type) {
  for (const auto& c : {CodeCase{"192.168.1.1", "DW67BZH"}, CodeCase{"10.0.0.2", "F5XW4H"},
                        CodeCase{"0.0.0.0", "A"}, CodeCase{"255.255.255.255", "E5AW83D"}}) {
    EXPECT_EQ(IpCompressor::compressIp(c.ip), c.code) << c.ip;
    EXPECT_EQ(IpCompressor::decompressIp(c.code), c.ip) << c.code;
  }
}

TEST(IpCompressor, every_code_stays_within_seven_characters_and_decodes_back) {
  // The stride yields 255 addresses spread over the whole range, with n running from 0 to 254
  // times the stride.
  for (std::uint64_t n = 0; n <= 0xFFFFFFFFull; n += 0x01020305ull) {
    const auto ip = std::to_string(n >> 24) + "." + std::to_string((n >> 16) & 255) + "." +
                    std::to_string((n >> 8) & 255) + "." + std::to_string(n & 255);
    const auto code = IpCompressor::compressIp(ip);
    EXPECT_LE(code.size(), IpCompressor::maxCodeLength);
    EXPECT_EQ(IpCompressor::decompressIp(code), ip);
  }
}

TEST(IpCompressor, empty_address_and_empty_code) {
  EXPECT_EQ(IpCompressor::compressIp(""), "");
  EXPECT_EQ(IpCompressor::decompressIp(""), "0.0.0.0");
}

TEST(IpCompressor, a_typo_in_the_code_is_refused_instead_of_reaching_another_device) {
  for (const char* code : {
           "dw67bzh",   // lower case: the caller upper-cases first
           "DW67BZI",   // I looks like 1 and is not in the alphabet
           "DW67BZ0",   // nor is 0
           "DW67 BZH",  // blank
           "DW6-7BZ",   // punctuation
           "9999999",   // beyond 32 bits
           "AAAAAAAA",  // longer than any address
       }) {
    // Codes are rejected with InvalidCodeError, a different type from the invalid_argument thrown
    // for bad addresses.
    EXPECT_THROW(IpCompressor::decompressIp(code), InvalidCodeError) << code;
  }
}

TEST(IpCompressor, malformed_addresses_are_refused) {
  for (const char* ip :
       {"1.2.3", "1.2.3.4.5", "1.2.3.x", "1..3.4", "256.0.0.1", "1.2.3.-1", "1.2.3.4 ", "fe80::1"}) {
    EXPECT_THROW(IpCompressor::compressIp(ip), std::invalid_argument) << ip;
  }
}

}  // namespace
}  // namespace kestrow
