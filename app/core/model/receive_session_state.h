#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/model/device.h"
#include "core/model/live_handles.h"
#include "core/model/ordered_map.h"
#include "core/model/receiving_file.h"
#include "core/model/record_mapper.h"
#include "core/model/session_status.h"

namespace kestrow {

// The current incoming session, from the offer until it is closed.
struct ReceiveSessionState {
  std::string sessionId;
  SessionStatus status = SessionStatus::waiting;
  Device sender;
  std::string senderAlias;
  OrderedMap<ReceivingFile> files;  // in offer order, never empty
  std::optional<std::int64_t> startTime;
  std::optional<std::int64_t> endTime;
  std::string destinationDirectory;
  std::string cacheDirectory;
  bool saveToGallery = false;
  std::set<std::string> createdDirectories;
  // Present while the offer waits for the user; cleared once the offer is accepted.
  std::shared_ptr<ReceiveResponseChannel> responseHandler;

  // The text of an incoming text message: the preview of the only file when that file is a text.
  std::optional<std::string> message() const;

  bool operator==(const ReceiveSessionState&) const = default;
};
KESTROW_RECORD(ReceiveSessionState,
               (sessionId, status, sender, senderAlias, files, startTime, endTime, destinationDirectory,
                cacheDirectory, saveToGallery, createdDirectories, responseHandler))

}  // namespace kestrow
