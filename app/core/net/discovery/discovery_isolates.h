#pragma once

#include "core/net/discovery/discovery_environment.h"
#include "core/net/discovery/isolate_connector.h"
#include "core/net/discovery/isolate_messages.h"

namespace kestrow {

inline constexpr const char* httpScanIsolateName = "HttpScanDiscoveryIsolate";
inline constexpr const char* httpTargetIsolateName = "HttpTargetDiscoveryIsolate";
inline constexpr const char* multicastIsolateName = "MulticastDiscoveryIsolate";

// The entry routines of the three discovery workers, each bound to the environment it works in.

// Streams the devices of one subnet or favourite scan per request, then the end marker.
IsolateEntry<HttpScanAnswer, HttpScanRequest> setupHttpScanDiscoveryIsolate(DiscoveryEnvironment environment);
// Answers one probe per request with the device found or none.
IsolateEntry<HttpTargetAnswer, HttpTargetRequest> setupHttpTargetDiscoveryIsolate(
    DiscoveryEnvironment environment);
// Listens from the start and sends every device heard; announces on every request.
IsolateEntry<MulticastAnswer, MulticastRequest> setupMulticastDiscoveryIsolate(
    DiscoveryEnvironment environment);

}  // namespace kestrow
