/*
 * Keeps the sent items the same way the receive history keeps its own, reading the first list from
 * `getSendHistory` and writing each change through `setSendHistory`.
 */
#include "core/persistence/send_history_service.h"

#include "core/persistence/history_list.h"

namespace kestrow {

SendHistoryService::SendHistoryService(std::shared_ptr<PersistenceService> persistence)
    : PersistedListNotifier<ReceiveHistoryEntry>(persistence->getSendHistory()),
      _persistence(std::move(persistence)) {}

void SendHistoryService::storeAdditionsEvery(Scheduler scheduler, std::chrono::milliseconds delay) {
  setWriteBehind(std::move(scheduler), delay,
                 [this](const List& list) { _persistence->setSendHistory(list); });
}

// Unlike the receive side, no save-to-history check comes first, so every send is recorded.
void SendHistoryService::dispatch(const AddSendHistoryEntryAction& a) {
  // A sent item is never saved to the gallery and is never a text message, so both flags are fixed
  // false; `senderAlias` carries the receiver's alias here.
  ReceiveHistoryEntry entry{a.id,  a.fileName, a.fileType,    a.path,     false,
                            false, a.fileSize, a.senderAlias, a.timestamp};
  commitAddition(entry, historyLimit, [&](const List& next) { _persistence->setSendHistory(next); });
}

void SendHistoryService::dispatch(const RemoveHistoryEntryAction& a) {
  commit([&](const List& current) { return HistoryList::remove(current, a.entryId); },
         [&](const List& next) { _persistence->setSendHistory(next); });
}

void SendHistoryService::dispatch(const RemoveAllHistoryEntriesAction&) {
  commit([](const List&) -> std::optional<List> { return List{}; },
         [&](const List& next) { _persistence->setSendHistory(next); });
}

}  // namespace kestrow
