#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <vector>

#include "core/features/history/file_reveal_port.h"
#include "core/features/history/history_deps.h"

namespace kestrow {

// The record picker's selection: received entries chosen to be sent, in the order they were chosen.
// Only entries whose file is still there, outside a "Downloads" folder, can be chosen. One per
// opening of the picker; lives on the core loop.
class RecordController : public Notifier<std::vector<ReceiveHistoryEntry>> {
 public:
  explicit RecordController(const HistoryDeps& deps);

  bool isContain(const ReceiveHistoryEntry& entry) const;
  // Chooses the entry or takes it out again; an entry that cannot be chosen gets a toast saying why.
  void toggleSelection(const ReceiveHistoryEntry& entry);
  void clear() { setState(std::vector<ReceiveHistoryEntry>{}); }
  // The chosen files join the send selection (waited for), then the picker closes.
  boost::asio::awaitable<void> confirm();

 private:
  std::string text(std::string_view key, std::initializer_list<TextArg> args = {}) const;

  HistoryDeps _deps;
};

}  // namespace kestrow
