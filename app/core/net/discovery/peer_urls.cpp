/*
 * Builds the HTTP URLs for the discovery and pairing endpoints of a peer from its address, port,
 * scheme and protocol version.
 */
#include "core/net/discovery/peer_urls.h"

#include <fmt/format.h>

namespace kestrow::peer_urls {
namespace {

std::string base(const std::string& ip, std::int64_t port, bool https) {
  const bool ipv6 = ip.find(':') != std::string::npos;
  return fmt::format("{}://{}{}{}:{}", https ? "https" : "http", ipv6 ? "[" : "", ip, ipv6 ? "]" : "", port);
}

std::string versioned(const Device& device, const char* v1, const char* v2) {
  // Only the exact version "1.0" selects the v1 path; every other version string gets v2.
  return base(device.ip, device.port, device.https) + (device.version == "1.0" ? v1 : v2);
}

}  // namespace

std::string infoProbe(const std::string& ip, std::int64_t port, bool https) {
  return fmt::format("{}://{}:{}/api/Zephrin/v1/info", https ? "https" : "http", ip, port);
}

std::string registerOn(const Device& device) {
  return versioned(device, "/api/Zephrin/v1/register", "/api/Zephrin/v2/register");
}

std::string pinRegisterOn(const Device& device) {
  return versioned(device, "/api/Zephrin/v1/pinRegister", "/api/Zephrin/v2/pinRegister");
}

std::string heartbeatOn(const Device& device) {
  return base(device.ip, device.port, device.https) + "/api/Zephrin/v2/heartbeat";
}

}  // namespace kestrow::peer_urls
