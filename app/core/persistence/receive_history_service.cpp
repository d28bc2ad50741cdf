/*
 * Keeps the received items as a list notifier seeded from `getReceiveHistory`, and writes every
 * change back through `setReceiveHistory`. Additions go through `commitAddition` with
 * `historyLimit`, while removals go through `commit` with a function that yields the next list.
 * `storeAdditionsEvery` hands the same write to `setWriteBehind`, so that additions can be stored
 * together.
 */
#include "core/persistence/receive_history_service.h"

#include "core/persistence/history_list.h"

namespace kestrow {

ReceiveHistoryService::ReceiveHistoryService(std::shared_ptr<PersistenceService> persistence)
    : PersistedListNotifier<ReceiveHistoryEntry>(persistence->getReceiveHistory()),
      _persistence(std::move(persistence)) {}

void ReceiveHistoryService::storeAdditionsEvery(Scheduler scheduler, std::chrono::milliseconds delay) {
  setWriteBehind(std::move(scheduler), delay,
                 [this](const List& list) { _persistence->setReceiveHistory(list); });
}

void ReceiveHistoryService::dispatch(const AddHistoryEntryAction& a) {
  // When the save-to-history setting is off, the item is dropped whole: neither the list nor the
  // store changes, and no listener hears of it.
  if (!_persistence->isSaveToHistory()) return;
  ReceiveHistoryEntry entry{a.id,        a.fileName, a.fileType,    a.path,     a.savedToGallery,
                            a.isMessage, a.fileSize, a.senderAlias, a.timestamp};
  commitAddition(entry, historyLimit, [&](const List& next) { _persistence->setReceiveHistory(next); });
}

void ReceiveHistoryService::dispatch(const RemoveHistoryEntryAction& a) {
  commit([&](const List& current) { return HistoryList::remove(current, a.entryId); },
         [&](const List& next) { _persistence->setReceiveHistory(next); });
}

// The action carries nothing to check.
void ReceiveHistoryService::dispatch(const RemoveAllHistoryEntriesAction&) {
  // Always yields an empty list, whatever the current one holds, and stores that empty list.
  commit([](const List&) -> std::optional<List> { return List{}; },
         [&](const List& next) { _persistence->setReceiveHistory(next); });
}

}  // namespace kestrow
