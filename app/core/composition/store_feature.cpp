#include "core/composition/store_feature.h"

#include <chrono>

namespace kestrow {

StoreFeature buildStoreFeature(std::shared_ptr<PersistenceService> persistence, Scheduler scheduler) {
  StoreFeature store;
  store.storage = std::make_shared<StorageManager>(persistence->preferences());
  store.settings = std::make_shared<SettingsService>(persistence);
  store.favorites = std::make_shared<FavoritesService>(persistence);
  store.receiveHistory = std::make_shared<ReceiveHistoryService>(persistence);
  store.sendHistory = std::make_shared<SendHistoryService>(persistence);
  store.receiveHistory->storeAdditionsEvery(scheduler, std::chrono::milliseconds(200));
  store.sendHistory->storeAdditionsEvery(scheduler, std::chrono::milliseconds(200));
  store.persistence = std::move(persistence);
  return store;
}

void StoreFeature::flush() {
  receiveHistory->flush();
  sendHistory->flush();
  persistence->preferences()->flush();
}

}  // namespace kestrow
