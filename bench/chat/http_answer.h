#pragma once

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace kestrow::bench {

// One answer on a kept-alive connection: its status, 0 when the connection ended first. `closes`
// tells whether the server ends the connection after it.
inline int readAnswer(int fd, bool& closes) {
  std::string data;
  char buffer[8192];
  std::size_t head = std::string::npos;
  while ((head = data.find("\r\n\r\n")) == std::string::npos) {
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  std::string lower = data.substr(0, head);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t length = 0;
  if (const auto at = lower.find("content-length:"); at != std::string::npos) {
    length = std::stoul(lower.substr(at + 15));
  }
  closes = lower.find("connection: close") != std::string::npos;
  while (data.size() < head + 4 + length) {
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(data.c_str() + 9) : 0;
}

}  // namespace kestrow::bench
