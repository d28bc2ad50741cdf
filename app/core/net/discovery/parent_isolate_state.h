#pragma once

#include <optional>
#include <string>

#include "core/net/discovery/isolate_connector.h"
#include "core/net/discovery/isolate_messages.h"
#include "core/net/discovery/sync_state.h"

namespace kestrow {

using HttpScanConnector = IsolateConnector<HttpScanAnswer, HttpScanRequest>;
using HttpTargetConnector = IsolateConnector<HttpTargetAnswer, HttpTargetRequest>;
using MulticastConnector = IsolateConnector<MulticastAnswer, MulticastRequest>;

// The core loop's view of the discovery workers: the state last pushed to them and their handles.
struct ParentIsolateState {
  SyncState syncState;
  std::optional<HttpScanConnector> httpScanDiscovery;
  std::optional<HttpTargetConnector> httpTargetDiscovery;
  std::optional<MulticastConnector> multicastDiscovery;

  static ParentIsolateState initial(SyncState syncState) { return ParentIsolateState{std::move(syncState)}; }

  bool operator==(const ParentIsolateState&) const = default;
};

std::string toString(const ParentIsolateState& state);

}  // namespace kestrow
