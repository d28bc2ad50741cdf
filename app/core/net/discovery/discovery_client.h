#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/model/stored_security_context.h"

namespace kestrow {

// A request that did not get an accepted answer: no connection, a time-out, or a status outside
// 200-299. what() names the cause.
class DiscoveryHttpError : public std::runtime_error {
 public:
  explicit DiscoveryHttpError(const std::string& cause, int status = 0)
      : std::runtime_error(cause), _status(status) {}
  // The answer's status, 0 when there was no answer.
  int status() const { return _status; }

 private:
  int _status;
};

struct DiscoveryResponse {
  int status = 0;
  std::string body;
};

// The HTTP client of one discovery worker. Presents the worker's TLS identity, accepts any server
// certificate (peers are self-signed), and bounds every request by the discovery time-out.
// Used on the worker's own executor only.
class DiscoveryClient {
 public:
  virtual ~DiscoveryClient() = default;
  // GET with the given query parameters appended. Throws DiscoveryHttpError.
  virtual boost::asio::awaitable<DiscoveryResponse> get(
      std::string url, std::vector<std::pair<std::string, std::string>> query) = 0;
  // POST of a JSON text. Throws DiscoveryHttpError.
  virtual boost::asio::awaitable<DiscoveryResponse> postJson(std::string url, std::string body) = 0;
};

// Builds a worker's client for its identity and time-out. Called on the worker's thread.
using DiscoveryClientFactory = std::function<std::shared_ptr<DiscoveryClient>(
    boost::asio::any_io_executor executor, const StoredSecurityContext& identity,
    std::chrono::milliseconds timeout)>;

}  // namespace kestrow
