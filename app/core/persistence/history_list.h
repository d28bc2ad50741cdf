#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "core/persistence/history_actions.h"

namespace kestrow {

// The list edits both histories share.
class HistoryList {
 public:
  using List = std::vector<ReceiveHistoryEntry>;

  // Without the first entry of that id; none when there is no such entry.
  static std::optional<List> remove(const List& current, const std::string& id) {
    auto it = std::find_if(current.begin(), current.end(),
                           [&](const ReceiveHistoryEntry& e) { return e.id == id; });
    if (it == current.end()) return std::nullopt;
    auto next = current;
    next.erase(next.begin() + (it - current.begin()));
    return next;
  }
};

}  // namespace kestrow
