/*
 * Applies the three favourite actions through PersistedListNotifier::commit. Each action passes a
 * change that builds the next list from the current one, and a store step that writes that list
 * with setFavorites before it is published. A change that returns none, because no favourite has
 * the id or fingerprint, ends the commit with nothing written.
 */
#include "core/persistence/favorites_service.h"

#include <algorithm>

namespace kestrow {

// The starting list is read once, here; the actions then work on the notifier's state.
FavoritesService::FavoritesService(std::shared_ptr<PersistenceService> persistence)
    : PersistedListNotifier<FavoriteDevice>(persistence->getFavorites()),
      _persistence(std::move(persistence)) {}

void FavoritesService::dispatch(const AddFavoriteAction& action) {
  commit(
      [&](const List& current) -> std::optional<List> {
        auto next = current;
        next.push_back(action.favorite);
        return next;
      },
      [&](const List& next) { _persistence->setFavorites(next); });
}

void FavoritesService::dispatch(const UpdateFavoriteAction& action) {
  commit(
      [&](const List& current) -> std::optional<List> {
        auto it = std::find_if(current.begin(), current.end(),
                               [&](const FavoriteDevice& f) { return f.id == action.favorite.id; });
        if (it == current.end()) return std::nullopt;
        auto next = current;
        // The copy has the same order as `current`, so the offset found there points at the same
        // favourite in the copy.
        next[static_cast<std::size_t>(it - current.begin())] = action.favorite;
        return next;
      },
      [&](const List& next) { _persistence->setFavorites(next); });
}

void FavoritesService::dispatch(const RemoveFavoriteAction& action) {
  commit(
      [&](const List& current) -> std::optional<List> {
        auto it = std::find_if(current.begin(), current.end(),
                               [&](const FavoriteDevice& f) { return f.fingerprint == action.fingerprint; });
        if (it == current.end()) return std::nullopt;
        auto next = current;
        next.erase(next.begin() + (it - current.begin()));
        return next;
      },
      [&](const List& next) { _persistence->setFavorites(next); });
}

}  // namespace kestrow
