#pragma once

#include <cstdint>
#include <vector>

#include "core/net/discovery/discovery_client.h"
#include "core/net/discovery/http_discovery_client.h"
#include "core/net/discovery/multicast_socket.h"
#include "core/runtime/clock.h"

namespace kestrow {

// What the workers need of the world, handed to each worker as a copy. Tests put fakes here.
struct DiscoveryEnvironment {
  DiscoveryClientFactory clientFactory = httpDiscoveryClientFactory();
  MulticastSocketFactory socketFactory = openUdpMulticastSocket;
  NetworkInterfaceLister listInterfaces = listMulticastInterfaces;
  // Delays before the three announcement waves.
  std::vector<std::int64_t> announcementDelays = {100, 500, 2000};
  // The time the workers wait on (announcement waves, pauses after receive errors).
  const Clock* clock = &Clock::system();
};

}  // namespace kestrow
