#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/device.h"
#include "core/net/discovery/sync_state.h"
#include "core/runtime/logger.h"

namespace kestrow {

// Everything that crosses between the core loop and a discovery worker is one of these values, copied.

// What a worker starts with.
struct InitialData {
  SyncState syncState;
  LogLevel logLevel = LogLevel::info;
};

// Every message to a worker: a new state to adopt, a request, or (never sent, but handled) both.
template <class T>
struct SendToIsolateData {
  std::optional<SyncState> syncState;
  std::optional<T> data;
};

// A numbered request; answers carry the same id, which is how overlapping requests are told apart.
template <class T>
struct IsolateTask {
  std::int64_t id = 0;
  T data;
};

template <class R>
struct IsolateTaskResult {
  std::int64_t id = 0;
  R data;
};

// One message of a streamed answer; `done` marks the end and carries no data.
template <class R>
struct IsolateTaskStreamResult {
  std::int64_t id = 0;
  bool done = false;
  std::optional<R> data;
};

// Scan the /24 subnet of one own address.
struct HttpInterfaceScanTask {
  std::string networkInterface;
  std::int64_t port = 0;
  bool https = false;
};

// Probe the given (address, port) pairs.
struct HttpFavoriteScanTask {
  std::vector<std::pair<std::string, std::int64_t>> favorites;
  bool https = false;
};

using HttpScanTask = std::variant<HttpInterfaceScanTask, HttpFavoriteScanTask>;

struct HttpTargetTask {
  std::string ip;
  std::int64_t port = 0;
  bool https = false;
};

// Asks the multicast worker to announce this device.
struct MulticastAnnouncementRequest {};

using HttpScanRequest = SendToIsolateData<IsolateTask<HttpScanTask>>;
using HttpScanAnswer = IsolateTaskStreamResult<Device>;
using HttpTargetRequest = SendToIsolateData<IsolateTask<HttpTargetTask>>;
using HttpTargetAnswer = IsolateTaskResult<std::optional<Device>>;
using MulticastRequest = SendToIsolateData<MulticastAnnouncementRequest>;
using MulticastAnswer = Device;

}  // namespace kestrow
