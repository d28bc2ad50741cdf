#pragma once

#include "core/net/discovery/discovery_client.h"

namespace kestrow {

// The workers' real client: connect and send within the discovery time-out, the whole exchange
// within the discovery deadline (so a peer that accepts and never answers cannot hold a probe for
// ever), the own identity as client certificate, any server certificate accepted.
DiscoveryClientFactory httpDiscoveryClientFactory();

}  // namespace kestrow
