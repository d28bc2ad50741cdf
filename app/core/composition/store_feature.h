#pragma once

#include <memory>

#include "core/persistence/favorites_service.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/receive_history_service.h"
#include "core/persistence/send_history_service.h"
#include "core/persistence/settings_service.h"
#include "core/persistence/storage_manager.h"
#include "core/runtime/scheduler.h"

namespace kestrow {

// The stored state every other feature reads: the settings, the favourites, both histories and the
// small stored values (device id, consent), over one preference store. Built on (or before) the
// core loop; used on it.
struct StoreFeature {
  std::shared_ptr<PersistenceService> persistence;
  std::shared_ptr<StorageManager> storage;
  std::shared_ptr<SettingsService> settings;
  std::shared_ptr<FavoritesService> favorites;
  std::shared_ptr<ReceiveHistoryService> receiveHistory;
  std::shared_ptr<SendHistoryService> sendHistory;

  // Writes what is still held back: the histories into the store, then the store's file.
  void flush();
};

// A folder of small files adds one history entry per file: each history is stored at most once per
// this delay, and `flush` writes the rest at shutdown.
StoreFeature buildStoreFeature(std::shared_ptr<PersistenceService> persistence, Scheduler scheduler);

}  // namespace kestrow
