// The pairing code: typed by the user, or scanned. Addresses go in as text, codes come back as text.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/util/ip_compressor.h"
#include "fuzz_check.h"

using namespace kestrow;

namespace {

bool isCode(std::string_view code) {
  return !code.empty() && code.size() <= IpCompressor::maxCodeLength &&
         code.find_first_not_of(IpCompressor::alphabet) == std::string_view::npos;
}

void checkAddress(std::string_view ip) {
  std::string code;
  try {
    code = IpCompressor::compressIp(ip);
  } catch (const std::invalid_argument&) {
    return;
  }
  if (ip.empty()) {
    FUZZ_CHECK(code.empty());
    return;
  }
  FUZZ_CHECK(isCode(code));
  // The address comes back as the same four numbers, without leading zeros.
  const std::string back = IpCompressor::decompressIp(code);
  std::string expected;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const auto dot = ip.find('.', start);
    const auto digits = ip.substr(start, dot == std::string_view::npos ? ip.size() - start : dot - start);
    unsigned value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    FUZZ_CHECK(result.ec == std::errc{} && result.ptr == digits.data() + digits.size() && value <= 255);
    expected += (part == 0 ? "" : ".") + std::to_string(value);
    start = dot + 1;
  }
  FUZZ_CHECK(back == expected);
  FUZZ_CHECK(IpCompressor::compressIp(back) == code);
}

void checkCode(std::string_view code) {
  std::string ip;
  try {
    ip = IpCompressor::decompressIp(code);
  } catch (const InvalidCodeError&) {
    return;
  }
  // A code that decodes is made of the alphabet; its leading zero digits ("A") are the only thing that
  // does not come back.
  FUZZ_CHECK(code.empty() || isCode(code));
  std::string_view significant = code.substr(std::min(code.find_first_not_of('A'), code.size()));
  const std::string again = IpCompressor::compressIp(ip);
  FUZZ_CHECK(again == (significant.empty() ? std::string("A") : std::string(significant)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkAddress(text);
  checkCode(text);
  if (size >= 4) {
    const std::string ip = fmt::format("{}.{}.{}.{}", data[0], data[1], data[2], data[3]);
    FUZZ_CHECK(IpCompressor::decompressIp(IpCompressor::compressIp(ip)) == ip);
  }
  return 0;
}
