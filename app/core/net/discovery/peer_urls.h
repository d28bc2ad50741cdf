#pragma once

#include <cstdint>
#include <string>

#include "core/model/device.h"

namespace kestrow::peer_urls {

// The URLs discovery and pairing call on a peer. A peer of version "1.0" is addressed on v1 paths.
std::string infoProbe(const std::string& ip, std::int64_t port, bool https);  // always the v1 info path
std::string registerOn(const Device& device);
std::string pinRegisterOn(const Device& device);
std::string heartbeatOn(const Device& device);

}  // namespace kestrow::peer_urls
