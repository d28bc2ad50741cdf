#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/model/file_dto.h"
#include "core/model/gallery_asset.h"
#include "core/model/live_handles.h"
#include "core/model/ordered_map.h"
#include "core/model/record_mapper.h"
#include "core/model/shared_bytes.h"

namespace kestrow {

// One browser's download request.
struct WebSendSession {
  std::string sessionId;  // the browser's address
  // Present while the request waits for the user; none once answered.
  std::shared_ptr<WebSendResponseChannel> responseHandler;
  std::string ip;
  std::string deviceInfo;

  bool operator==(const WebSendSession&) const = default;
};
KESTROW_RECORD(WebSendSession, (sessionId, responseHandler, ip, deviceInfo))

// One shared file.
struct WebSendFile {
  FileDto file;
  std::optional<GalleryAsset> asset;
  std::optional<std::string> path;
  std::optional<SharedBytes> bytes;

  bool operator==(const WebSendFile&) const = default;
};
KESTROW_RECORD(WebSendFile, (file, asset, path, bytes))

// The web share while it is on.
struct WebSendState {
  OrderedMap<WebSendSession> sessions;
  OrderedMap<WebSendFile> files;
  bool autoAccept = false;
  std::optional<std::string> pin;
  OrderedMap<std::int64_t> pinAttempts;  // wrong PIN attempts per browser address

  bool operator==(const WebSendState&) const = default;
};
KESTROW_RECORD(WebSendState, (sessions, files, autoAccept, pin, pinAttempts))

template <>
struct RecordOptions<WebSendState> : DefaultRecordOptions {
  static bool isSecret(std::string_view field) { return field == "pin"; }
};

}  // namespace kestrow
