#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/persistence/receive_history_entry.h"

namespace kestrow {

// The most entries a history keeps; the oldest go first.
inline constexpr std::size_t historyLimit = 999;

// Puts a received item first in the receive history (unless saving to the history is off).
struct AddHistoryEntryAction {
  std::string id;
  std::string fileName;
  FileType fileType = FileType::other;
  std::optional<std::string> path;
  bool savedToGallery = false;
  bool isMessage = false;
  std::int64_t fileSize = 0;
  std::string senderAlias;
  DateTime timestamp;
};

// Puts a sent item first in the send history.
struct AddSendHistoryEntryAction {
  std::string id;
  std::string fileName;
  FileType fileType = FileType::other;
  std::optional<std::string> path;
  std::int64_t fileSize = 0;
  std::string senderAlias;  // the receiver's alias
  DateTime timestamp;
};

// Removes the first entry with this id.
struct RemoveHistoryEntryAction {
  std::string entryId;
};

struct RemoveAllHistoryEntriesAction {};

}  // namespace kestrow
