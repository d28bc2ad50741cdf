#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/model/device.h"
#include "core/net/discovery/discovery_client.h"

namespace kestrow {

// Probes one address: a GET of its info route carrying the own fingerprint.
class HttpTargetDiscoveryService {
 public:
  using ErrorPrinter = std::function<void(const std::string& url, const std::string& error)>;

  HttpTargetDiscoveryService(std::shared_ptr<DiscoveryClient> client, std::string fingerprint)
      : _client(std::move(client)), _fingerprint(std::move(fingerprint)) {}

  // The device that answered, or nothing; never throws. `onError` hears every failure.
  boost::asio::awaitable<std::optional<Device>> discover(std::string ip, std::int64_t port, bool https,
                                                         ErrorPrinter onError = defaultErrorPrinter) const;

  // Logs "<url>: <error>" as a warning on "TargetedDiscovery".
  static void defaultErrorPrinter(const std::string& url, const std::string& error);

 private:
  std::shared_ptr<DiscoveryClient> _client;
  std::string _fingerprint;
};

}  // namespace kestrow
