/*
 * Provides the UDP multicast socket used by discovery, bound to one IPv4 interface. It also lists
 * the interfaces that socket can use. The constructor validates the group, interface and port
 * before opening anything. It then opens, binds, joins the group on the interface's first IPv4
 * address and routes outgoing datagrams through that address. listMulticastInterfaces keeps only
 * up, non-loopback interfaces that still have a usable IPv4 address. It orders physical links
 * before unknown ones before virtual ones.
 */
#include <algorithm>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <stdexcept>

#include "core/net/discovery/multicast_socket.h"

namespace kestrow {
namespace {

namespace ip = boost::asio::ip;

// Datagrams of this system are small JSON texts; anything longer is cut and then fails to parse.
constexpr std::size_t maxDatagram = 64 * 1024;

class UdpMulticastSocket final : public MulticastSocket {
 public:
  UdpMulticastSocket(boost::asio::any_io_executor executor, const NetworkInterfaceInfo& iface,
                     const std::string& group, std::optional<std::int64_t> port)
      : _socket(std::move(executor)) {
    // make_address_v4 throws on text that is not a dotted IPv4 address, so a bad group fails here
    // as well.
    const ip::address_v4 groupAddress = ip::make_address_v4(group);
    if (!groupAddress.is_multicast()) throw std::invalid_argument(group + " is not a multicast address");
    if (iface.ipv4.empty()) throw std::invalid_argument("interface " + iface.name + " has no address");
    const ip::address_v4 local = ip::make_address_v4(iface.ipv4.front());
    // Without a port the socket binds to port 0 and the system picks a free one.
    if (port && (*port < 0 || *port > 65535)) throw std::invalid_argument("port out of range");
    _socket.open(ip::udp::v4());
    // Reuse has to be set before bind so that several sockets, on this or another process, can
    // listen on the same multicast port.
    _socket.set_option(ip::udp::socket::reuse_address(true));
    _socket.bind(ip::udp::endpoint(ip::address_v4::any(), static_cast<unsigned short>(port.value_or(0))));
    // A hop limit of 1 keeps announcements on the local link; routers do not forward them.
    _socket.set_option(ip::multicast::hops(1));
    _socket.set_option(ip::multicast::join_group(groupAddress, local));
    // Joining a group only receives on that interface; sends also need the outbound interface, or
    // the system's default route chooses.
    _socket.set_option(ip::multicast::outbound_interface(local));
  }

  boost::asio::awaitable<void> sendTo(std::string data, std::string group, std::int64_t port) override {
    const ip::udp::endpoint target(ip::make_address_v4(group), static_cast<unsigned short>(port));
    co_await _socket.async_send_to(boost::asio::buffer(data), target, boost::asio::use_awaitable);
  }

  boost::asio::awaitable<Datagram> receive() override {
    // Each receive allocates a full-size buffer and shrinks it to the received length, so the
    // returned data holds exactly the datagram.
    std::string buffer(maxDatagram, '\0');
    ip::udp::endpoint source;
    const std::size_t size =
        co_await _socket.async_receive_from(boost::asio::buffer(buffer), source, boost::asio::use_awaitable);
    buffer.resize(size);
    co_return Datagram{std::move(buffer), source.address().to_string()};
  }

  void close() override {
    // Errors from closing are discarded, so close never throws, even on an already closed socket.
    boost::system::error_code ignored;
    _socket.close(ignored);
  }

 private:
  ip::udp::socket _socket;
};

}  // namespace

std::unique_ptr<MulticastSocket> openUdpMulticastSocket(boost::asio::any_io_executor executor,
                                                        const NetworkInterfaceInfo& iface,
                                                        const std::string& group,
                                                        std::optional<std::int64_t> port) {
  return std::make_unique<UdpMulticastSocket>(std::move(executor), iface, group, port);
}

std::vector<NetworkInterfaceInfo> listMulticastInterfaces() {
  std::vector<NetworkInterfaceInfo> result;
  std::vector<NetworkInterfaceInfo> all;
  try {
    all = SystemNetworkInterfaceReader().list();
  } catch (const std::exception&) {
    // A failure to list interfaces gives an empty list instead of an exception.
    return result;
  }
  for (auto& iface : all) {
    if (!iface.up || iface.loopback) continue;
    // Edits the listed copy in place: addresses that do not parse, loopback addresses and
    // 169.254/16 link-local addresses are removed while the remaining ones keep their order.
    std::erase_if(iface.ipv4, [](const std::string& text) {
      boost::system::error_code error;
      const auto address = ip::make_address_v4(text, error);
      return error || address.is_loopback() || (address.to_uint() >> 16) == 0xA9FE;  // 169.254/16
    });
    // Only IPv4 is used for multicast here, so the IPv6 list is emptied before the interface is
    // returned.
    iface.ipv6.clear();
    if (!iface.ipv4.empty()) result.push_back(std::move(iface));
  }
  // The listener binds on the first interface: make that a physical link rather than whatever
  // container bridge or tunnel the system happens to list first.
  std::stable_sort(result.begin(), result.end(),
                   [](const NetworkInterfaceInfo& a, const NetworkInterfaceInfo& b) {
                     // A stable sort keeps the system's order within each kind, and the enum's
                     // order puts physical, then other, then virtual.
                     return classifyInterface(a.name) < classifyInterface(b.name);
                   });
  return result;
}

}  // namespace kestrow
