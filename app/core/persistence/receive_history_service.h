#pragma once

#include <memory>

#include "core/persistence/history_actions.h"
#include "core/persistence/persisted_list_notifier.h"
#include "core/persistence/persistence_service.h"

namespace kestrow {

// The received items, newest first, at most `historyLimit`. Received text messages are held here
// for this run only: the store never keeps them.
class ReceiveHistoryService : public PersistedListNotifier<ReceiveHistoryEntry> {
 public:
  explicit ReceiveHistoryService(std::shared_ptr<PersistenceService> persistence);

  // Stores additions together, at most once per `delay` (see PersistedListNotifier).
  void storeAdditionsEvery(Scheduler scheduler, std::chrono::milliseconds delay);

  void dispatch(const AddHistoryEntryAction& action);
  void dispatch(const RemoveHistoryEntryAction& action);
  void dispatch(const RemoveAllHistoryEntriesAction& action);

 private:
  std::shared_ptr<PersistenceService> _persistence;
};

}  // namespace kestrow
