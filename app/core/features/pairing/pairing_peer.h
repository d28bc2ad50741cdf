#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/model/device.h"
#include "core/model/record_mapper.h"
#include "core/net/http/http_client_collection.h"

namespace kestrow {

// How the device whose code was read answered this device's registration.
struct RegisterAnswer {
  int status = 0;
  bool refusedByPerson = false;  // its person refused this device while the code stays shown
};

// The two requests a scanner makes to the device whose code it read. A seam: tests answer them
// without a network.
class PairingPeer {
 public:
  virtual ~PairingPeer() = default;
  // True when the heartbeat route of the address answers 200 (within the heartbeat client's limit).
  virtual boost::asio::awaitable<bool> heartbeat(std::string ip, std::int64_t port, bool https) = 0;
  // POSTs the body to the device's register route. Throws when no answer came.
  virtual boost::asio::awaitable<RegisterAnswer> registerAt(Device device, Json body) = 0;
};

// Over the app's clients: the heartbeat client for probes, the discovery client for registering.
class HttpPairingPeer final : public PairingPeer {
 public:
  explicit HttpPairingPeer(std::function<std::shared_ptr<const HttpClientCollection>()> clients)
      : _clients(std::move(clients)) {}

  boost::asio::awaitable<bool> heartbeat(std::string ip, std::int64_t port, bool https) override;
  boost::asio::awaitable<RegisterAnswer> registerAt(Device device, Json body) override;

 private:
  std::function<std::shared_ptr<const HttpClientCollection>()> _clients;
};

}  // namespace kestrow
