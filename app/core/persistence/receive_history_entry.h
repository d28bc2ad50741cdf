#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/date_time.h"
#include "core/model/file_type.h"
#include "core/model/is_message_hook.h"
#include "core/model/record_mapper.h"

namespace kestrow {

// One received or sent item of the histories (the same record serves both).
struct ReceiveHistoryEntry {
  std::string id;
  std::string fileName;  // for a received text message: the text itself
  FileType fileType = FileType::other;
  std::optional<std::string> path;
  bool savedToGallery = false;
  bool isMessage = false;  // a received text message: shown until the next start, never stored
  std::int64_t fileSize = 0;
  std::string senderAlias;  // in the send history: the receiver's alias
  DateTime timestamp;

  bool operator==(const ReceiveHistoryEntry&) const = default;
};
KESTROW_RECORD(ReceiveHistoryEntry,
               (id, fileName, fileType, path, savedToGallery, isMessage, fileSize, senderAlias, timestamp))

template <>
struct RecordOptions<ReceiveHistoryEntry> : DefaultRecordOptions {
  static constexpr bool hasHooks = true;
  static void beforeDecode(std::string_view field, Json& raw) {
    if (field == "isMessage") IsMessageHook::beforeDecode(raw);
  }
};

}  // namespace kestrow
