/*
 * Holds the favourite peers as a persisted list notifier; each add, update or remove action writes
 * the changed list through the shared PersistenceService before it is published.
 */
#pragma once

#include <memory>

#include "core/persistence/favorite_actions.h"
#include "core/persistence/persisted_list_notifier.h"
#include "core/persistence/persistence_service.h"

namespace kestrow {

// The favourite peers in the order they were added.
class FavoritesService : public PersistedListNotifier<FavoriteDevice> {
 public:
  explicit FavoritesService(std::shared_ptr<PersistenceService> persistence);

  void dispatch(const AddFavoriteAction& action);
  void dispatch(const UpdateFavoriteAction& action);
  void dispatch(const RemoveFavoriteAction& action);

 private:
  std::shared_ptr<PersistenceService> _persistence;
};

}  // namespace kestrow
