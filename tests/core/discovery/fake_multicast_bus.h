#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/net/discovery/multicast_socket.h"

namespace kestrow::testing {

// Datagram sockets without a network: every datagram sent reaches every open socket bound to its
// port, with the sender's interface address as source. Thread-safe.
class FakeMulticastBus : public std::enable_shared_from_this<FakeMulticastBus> {
 public:
  struct Sent {
    std::string fromAddress;
    std::string group;
    std::int64_t port;
    std::string data;
  };
  struct Endpoint;

  // Binding fails for a group that is not 224.x-239.x and for an interface named "broken".
  MulticastSocketFactory factory();
  std::vector<Sent> sent() const;
  std::size_t openSockets() const;
  // Whether a socket is bound to the port (a listener).
  bool listening(std::int64_t port) const;
  // Delivers a datagram as if `from` had sent it to `port`.
  void inject(std::int64_t port, const std::string& from, const std::string& data);

  void deliver(const Sent& datagram);
  void remove(const Endpoint* endpoint);

 private:
  mutable std::mutex _mutex;
  std::vector<Sent> _sent;
  std::vector<std::weak_ptr<Endpoint>> _endpoints;
};

}  // namespace kestrow::testing
