#include "core/composition/store_feature.h"

#include <chrono>

namespace kestrow {

namespace {
constexpr std::chrono::milliseconds historyWriteBehind{1000};
}  // namespace

StoreFeature buildStoreFeature(std::shared_ptr<PersistenceService> persistence, Scheduler scheduler) {
  StoreFeature store;
  store.storage = std::make_shared<StorageManager>(persistence->preferences());
  store.settings = std::make_shared<SettingsService>(persistence);
  store.favorites = std::make_shared<FavoritesService>(persistence);
  store.receiveHistory = std::make_shared<ReceiveHistoryService>(persistence);
  store.sendHistory = std::make_shared<SendHistoryService>(persistence);
  // A second of additions per write: a session of small files adds thousands a second, and each
  // write stores the whole list (up to 999 entries); entries that leave the list within the second
  // are never encoded at all. Shutdown writes what is still waiting.
  store.receiveHistory->storeAdditionsEvery(scheduler, historyWriteBehind);
  store.sendHistory->storeAdditionsEvery(scheduler, historyWriteBehind);
  store.persistence = std::move(persistence);
  return store;
}

void StoreFeature::flush() {
  receiveHistory->flush();
  sendHistory->flush();
  persistence->preferences()->flush();
}

}  // namespace kestrow
