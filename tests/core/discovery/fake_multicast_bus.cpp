/*
 * factory() checks the group and interface, registers a new Endpoint by weak_ptr and returns a
 * FakeSocket that owns it. sendTo goes through deliver, which records the datagram and posts it to
 * the inbox of every live endpoint bound to its port, on that endpoint's executor. receive awaits
 * that inbox. close removes the endpoint from the bus and closes its inbox, so a pending receive
 * throws.
 */
#include "fake_multicast_bus.h"

#include <stdexcept>

#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/spawn.h"

namespace kestrow::testing {

// Owned by its socket and held only weakly by the bus, so the bus skips an endpoint once its
// socket is gone.
struct FakeMulticastBus::Endpoint {
  boost::asio::any_io_executor executor;
  std::int64_t port = 0;  // 0 for sending sockets: they hear nothing
  std::shared_ptr<AsyncStream<Datagram>> inbox;
};

namespace {

class FakeSocket final : public MulticastSocket {
 public:
  FakeSocket(std::shared_ptr<FakeMulticastBus> bus, std::shared_ptr<FakeMulticastBus::Endpoint> endpoint,
             std::string address)
      : _bus(std::move(bus)), _endpoint(std::move(endpoint)), _address(std::move(address)) {}
  // Closing on destruction takes the endpoint off the bus even when close was never called.
  ~FakeSocket() override { close(); }

  boost::asio::awaitable<void> sendTo(std::string data, std::string group, std::int64_t port) override {
    // Sending after close throws.
    if (_closed) throw std::runtime_error("socket closed");
    _bus->deliver({_address, group, port, data});
    co_return;
  }
  boost::asio::awaitable<Datagram> receive() override {
    auto datagram = co_await _endpoint->inbox->next();
    // After the inbox closes, next() yields nothing and receive throws.
    if (!datagram) throw std::runtime_error("socket closed");
    co_return *datagram;
  }
  void close() override {
    if (_closed) return;
    _closed = true;
    _bus->remove(_endpoint.get());
    _endpoint->inbox->close();
  }

 private:
  std::shared_ptr<FakeMulticastBus> _bus;
  std::shared_ptr<FakeMulticastBus::Endpoint> _endpoint;
  std::string _address;
  bool _closed = false;
};

bool isMulticastGroup(const std::string& group) {
  const auto dot = group.find('.');
  if (dot == std::string::npos) return false;
  try {
    const int first = std::stoi(group.substr(0, dot));
    return first >= 224 && first <= 239;
  } catch (...) {
    return false;
  }
}

}  // namespace

MulticastSocketFactory FakeMulticastBus::factory() {
  return [self = shared_from_this()](boost::asio::any_io_executor executor, const NetworkInterfaceInfo& iface,
                                     const std::string& group,
                                     std::optional<std::int64_t> port) -> std::unique_ptr<MulticastSocket> {
    if (!isMulticastGroup(group)) throw std::invalid_argument(group + " is not a multicast group");
    if (iface.name == "broken") throw std::runtime_error("bind failed");
    auto endpoint = std::make_shared<Endpoint>(
        Endpoint{executor, port.value_or(0), std::make_shared<AsyncStream<Datagram>>(executor)});
    {
      std::lock_guard lock(self->_mutex);
      self->_endpoints.push_back(endpoint);
    }
    // The source address is the interface's first IPv4, or empty when it has none.
    return std::make_unique<FakeSocket>(self, endpoint, iface.ipv4.empty() ? "" : iface.ipv4.front());
  };
}

std::vector<FakeMulticastBus::Sent> FakeMulticastBus::sent() const {
  std::lock_guard lock(_mutex);
  return _sent;
}

std::size_t FakeMulticastBus::openSockets() const {
  std::lock_guard lock(_mutex);
  std::size_t count = 0;
  // Endpoints whose sockets are already destroyed count as closed even before remove erases them.
  for (const auto& weak : _endpoints) count += weak.expired() ? 0 : 1;
  return count;
}

bool FakeMulticastBus::listening(std::int64_t port) const {
  std::lock_guard lock(_mutex);
  for (const auto& weak : _endpoints) {
    if (auto endpoint = weak.lock(); endpoint && endpoint->port == port) return true;
  }
  return false;
}

void FakeMulticastBus::inject(std::int64_t port, const std::string& from, const std::string& data) {
  std::vector<std::pair<boost::asio::any_io_executor, std::weak_ptr<Endpoint>>> targets;
  {
    std::lock_guard lock(_mutex);
    for (const auto& weak : _endpoints) {
      // Port 0 never receives, so sending sockets, bound without a port, hear nothing, including
      // their own datagrams.
      if (auto endpoint = weak.lock(); endpoint && endpoint->port == port && port != 0) {
        targets.emplace_back(endpoint->executor, weak);
      }
    }
  }
  // Delivery is posted outside the lock, on each receiver's own executor. The weak pointer means a
  // socket closed in the meantime receives nothing.
  for (auto& [executor, target] : targets) {
    postTo(executor, [weak = target, datagram = Datagram{data, from}] {
      if (auto endpoint = weak.lock()) endpoint->inbox->add(datagram);
    });
  }
}

void FakeMulticastBus::deliver(const Sent& datagram) {
  {
    std::lock_guard lock(_mutex);
    // Recorded before delivery, so sent() also lists datagrams that no socket hears.
    _sent.push_back(datagram);
  }
  inject(datagram.port, datagram.fromAddress, datagram.data);
}

void FakeMulticastBus::remove(const Endpoint* endpoint) {
  std::lock_guard lock(_mutex);
  // Also drops expired entries while removing the given endpoint.
  std::erase_if(_endpoints, [&](const std::weak_ptr<Endpoint>& weak) {
    auto locked = weak.lock();
    return !locked || locked.get() == endpoint;
  });
}

}  // namespace kestrow::testing
