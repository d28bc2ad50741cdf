#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/model/device.h"
#include "core/model/live_handles.h"
#include "core/model/ordered_map.h"
#include "core/model/record_mapper.h"
#include "core/model/sending_file.h"
#include "core/model/session_status.h"

namespace kestrow {

// One outgoing session, keyed by its own id in the sending notifier.
struct SendSessionState {
  std::string sessionId;
  std::optional<std::string> remoteSessionId;
  // Started in the background: removed at once when it ends without a failed file.
  bool background = false;
  SessionStatus status = SessionStatus::waiting;
  Device target;
  OrderedMap<SendingFile> files;
  std::optional<std::int64_t> startTime;
  std::optional<std::int64_t> endTime;
  std::shared_ptr<CancelToken> cancelToken;
  std::optional<std::string> errorMessage;

  bool operator==(const SendSessionState&) const = default;
};
KESTROW_RECORD(SendSessionState, (sessionId, remoteSessionId, background, status, target, files, startTime,
                                  endTime, cancelToken, errorMessage))

}  // namespace kestrow
