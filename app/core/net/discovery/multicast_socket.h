#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/discovery/network_interfaces.h"

namespace kestrow {

using NetworkInterfaceLister = std::function<std::vector<NetworkInterfaceInfo>()>;

// The interfaces multicast may use: up, not loopback, with their IPv4 addresses; loopback and
// link-local (169.254/16) addresses are left out, and so are interfaces left without an address.
// Physical links come first, then unknown ones, then virtual ones, each in the system's order.
std::vector<NetworkInterfaceInfo> listMulticastInterfaces();

struct Datagram {
  std::string data;
  std::string sourceAddress;
};

// One IPv4 UDP socket bound to the any-address and joined to a multicast group on one interface.
// The seam between the multicast logic and the system's sockets. Used on one executor only.
class MulticastSocket {
 public:
  virtual ~MulticastSocket() = default;
  // Throws std::exception when the datagram cannot be sent.
  virtual boost::asio::awaitable<void> sendTo(std::string data, std::string group, std::int64_t port) = 0;
  // The next datagram. Throws when the socket fails or is closed.
  virtual boost::asio::awaitable<Datagram> receive() = 0;
  virtual void close() = 0;
};

// Opens a socket for `iface`: bound to the any-address on `port` (an ephemeral port when absent),
// address reuse on, time-to-live 1, joined to `group` on that interface, sending out of it. Throws
// std::exception when any step fails (a group that is not an IPv4 multicast address included).
using MulticastSocketFactory = std::function<std::unique_ptr<MulticastSocket>(
    boost::asio::any_io_executor executor, const NetworkInterfaceInfo& iface, const std::string& group,
    std::optional<std::int64_t> port)>;

// The real sockets.
std::unique_ptr<MulticastSocket> openUdpMulticastSocket(boost::asio::any_io_executor executor,
                                                        const NetworkInterfaceInfo& iface,
                                                        const std::string& group,
                                                        std::optional<std::int64_t> port);

}  // namespace kestrow
