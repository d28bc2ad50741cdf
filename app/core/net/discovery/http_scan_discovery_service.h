#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/device.h"
#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/task_runner.h"

namespace kestrow {

class IsolateContainer;

// Most probes of one scan in flight at once.
inline constexpr int maxProbesInFlight = 50;

// The 256 addresses of the /24 of `ownAddress` (its first three dot-separated parts), ascending, with
// `ownAddress` itself left out. Empty when the text has fewer than three dots' worth of parts.
std::vector<std::string> subnetAddresses(const std::string& ownAddress);

// Finds peers by probing many addresses from the scan worker, at most 50 at a time, and streams every
// device as soon as its probe answers.
class HttpScanDiscoveryService {
 public:
  explicit HttpScanDiscoveryService(IsolateContainer& ref) : _ref(ref) {}

  // The devices of the /24 of the own address `networkInterface`. A newer scan of the same address
  // stops the older one, whose stream then ends early.
  AsyncStreamPtr<Device> getStream(const std::string& networkInterface, std::int64_t port, bool https);
  // The devices among the given (address, port) pairs.
  AsyncStreamPtr<Device> getFavoriteStream(const std::vector<std::pair<std::string, std::int64_t>>& favorites,
                                           bool https);

 private:
  using Runner = TaskRunner<std::optional<Device>>;

  boost::asio::awaitable<std::optional<Device>> doRequest(std::string ip, std::int64_t port, bool https);
  AsyncStreamPtr<Device> devicesOf(const std::shared_ptr<Runner>& runner);

  IsolateContainer& _ref;
  std::map<std::string, std::shared_ptr<Runner>> _runners;
};

}  // namespace kestrow
