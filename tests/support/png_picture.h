#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrow::testing {

// A real PNG file's bytes (8-bit RGB, its pixels stored without compression), for tests that need a
// picture a viewer shows as one: `colour(x, y)` gives each pixel as 0xRRGGBB. Meant for small pictures.
inline std::string pngPicture(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  const auto crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  const auto be32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  std::string png("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&](const char* type, const std::string& data) {
    be32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : body) crc = crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    png += body;
    be32(png, crc ^ 0xFFFFFFFFu);
  };

  std::string header;
  be32(header, static_cast<std::uint32_t>(width));
  be32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  chunk("IHDR", header);

  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');  // no filter on the line
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = colour(x, y);
      raw.push_back(static_cast<char>((rgb >> 16) & 0xFF));
      raw.push_back(static_cast<char>((rgb >> 8) & 0xFF));
      raw.push_back(static_cast<char>(rgb & 0xFF));
    }
  }
  // A zlib stream of stored blocks (at most 65535 bytes each) and the Adler-32 of the pixels.
  std::string zlib("\x78\x01", 2);
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + length >= raw.size() ? '\x01' : '\x00');
    zlib.push_back(static_cast<char>(length & 0xFF));
    zlib.push_back(static_cast<char>(length >> 8));
    zlib.push_back(static_cast<char>(~length & 0xFF));
    zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
    zlib += raw.substr(at, length);
    if (raw.empty()) break;
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(zlib, (b << 16) | a);
  chunk("IDAT", zlib);
  chunk("IEND", "");
  return png;
}

}  // namespace kestrow::testing
