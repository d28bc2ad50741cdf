/*
 * Tests the multicast socket layer on loopback: two receivers on one port both get a datagram sent
 * to the group, a group that is not a multicast address is refused with an exception, and the
 * interface listing leaves loopback out. Each socket test runs its own CoreLoop, opens and
 * releases sockets on that loop through callSync, and stops the loop at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/net/discovery/multicast_socket.h"
#include "discovery_test_support.h"

namespace kestrow::testing {
namespace {

// Real sockets on the loopback interface only. The test runner's namespace routes multicast over
// loopback; where it does not, nothing can be heard and the test says so.
TEST(UdpMulticastSocketTest, two_sockets_on_one_port_both_hear_a_datagram_sent_to_the_group) {
  CoreLoop loop;
  loop.start();
  const NetworkInterfaceInfo loopback = testInterface("lo", "127.0.0.1");
  const std::string group = "224.0.0.131";
  std::unique_ptr<MulticastSocket> a, b, sender;
  // A port of this process's own, so parallel test runs do not hear each other.
  const std::int64_t port = 40000 + (::getpid() % 20000);
  try {
    loop.callSync([&] {
      auto executor = loop.context().get_executor();
      a = openUdpMulticastSocket(executor, loopback, group, port);
      b = openUdpMulticastSocket(executor, loopback, group, port);
      // The sender is given no port; it is used only to send to the group and port of the two
      // receivers.
      sender = openUdpMulticastSocket(executor, loopback, group, std::nullopt);
    });
  } catch (const std::exception& e) {
    GTEST_SKIP() << "cannot bind multicast sockets on loopback here: " << e.what();
  }
  auto received = runOn<std::vector<Datagram>>(
      loop,
      [&]() -> boost::asio::awaitable<std::vector<Datagram>> {
        // Both receivers have joined before the send, so the test expects a copy for each; the
        // 5000ms limit bounds the wait.
        auto send = sender->sendTo("hello", group, port);
        co_await std::move(send);
        std::vector<Datagram> out;
        out.push_back(co_await a->receive());
        out.push_back(co_await b->receive());
        co_return out;
      },
      5000ms);
  ASSERT_EQ(received.size(), 2u);
  for (const auto& datagram : received) {
    EXPECT_EQ(datagram.data, "hello");
    EXPECT_EQ(datagram.sourceAddress, "127.0.0.1");
  }
  // Sockets are released on the loop that created them, before it stops.
  loop.callSync([&] {
    a.reset();
    b.reset();
    sender.reset();
  });
  loop.stop();
}

TEST(UdpMulticastSocketTest, a_group_that_is_not_a_multicast_address_cannot_be_joined) {
  CoreLoop loop;
  loop.start();
  for (const std::string group : {"10.0.0.1", "not an address", ""}) {
    EXPECT_THROW(loop.callSync([&] {
      return openUdpMulticastSocket(loop.context().get_executor(), testInterface("lo", "127.0.0.1"), group,
                                    std::nullopt);
    }),
                 std::exception)
        << group;
  }
  loop.stop();
}

TEST(NetworkInterfacesTest, loopback_is_never_listed) {
  // With no interfaces listed, the loop body never runs and the test passes.
  for (const auto& iface : listMulticastInterfaces()) {
    EXPECT_NE(iface.name, "lo");
    for (const auto& address : iface.ipv4) EXPECT_FALSE(address.starts_with("127.")) << address;
  }
}

}  // namespace
}  // namespace kestrow::testing
