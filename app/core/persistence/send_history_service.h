#pragma once

#include <memory>

#include "core/persistence/history_actions.h"
#include "core/persistence/persisted_list_notifier.h"
#include "core/persistence/persistence_service.h"

namespace kestrow {

// The sent items, newest first, at most `historyLimit`. Unlike the receive history it is kept
// whatever the save-to-history setting says.
class SendHistoryService : public PersistedListNotifier<ReceiveHistoryEntry> {
 public:
  explicit SendHistoryService(std::shared_ptr<PersistenceService> persistence);

  // Stores additions together, at most once per `delay` (see PersistedListNotifier).
  void storeAdditionsEvery(Scheduler scheduler, std::chrono::milliseconds delay);

  void dispatch(const AddSendHistoryEntryAction& action);
  void dispatch(const RemoveHistoryEntryAction& action);
  void dispatch(const RemoveAllHistoryEntriesAction& action);

 private:
  std::shared_ptr<PersistenceService> _persistence;
};

}  // namespace kestrow
