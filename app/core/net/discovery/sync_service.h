#pragma once

#include "core/net/discovery/sync_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// Replaces a worker's whole SyncState.
struct UpdateSyncStateAction {
  SyncState syncState;
  SyncState reduce(const SyncState&) const { return syncState; }
};

// A worker's copy of the SyncState.
class SyncService : public ReduxNotifier<SyncState> {
 public:
  using ReduxNotifier<SyncState>::ReduxNotifier;
};

}  // namespace kestrow
