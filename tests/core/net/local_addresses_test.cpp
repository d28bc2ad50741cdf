/*
 * Tests how IPv4 addresses are picked from network interfaces and ordered, and how LocalIpService
 * reads them through a swappable reader and hands them to a listener and subscribers. They also
 * test how OwnDeviceProvider builds the own device from network, server and device-info notifiers.
 * A fake reader and a recording listener stand in for the system and the consumer, and each can be
 * made to throw so the failure paths run. The service tests drive a boost::asio io_context by
 * hand, so queued reads happen only when the test runs handlers.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include "core/net/discovery/local_ip_service.h"
#include "core/net/discovery/own_device_provider.h"

namespace kestrow {
namespace {

using Interfaces = std::vector<NetworkInterfaceInfo>;
using List = std::vector<std::string>;

// Builds an interface whose first flag (the up field, which the down interface below clears) is
// true and whose second flag is false, unlike the loopback literal that sets both.
NetworkInterfaceInfo up(std::string name, List ipv4, List ipv6 = {}) {
  return NetworkInterfaceInfo{std::move(name), true, false, std::move(ipv4), std::move(ipv6)};
}

// Each row asserts which addresses chooseLocalAddresses keeps and in what order. Loopback, down
// interfaces, 169.254 link-local addresses and IPv6-only interfaces contribute nothing. A wlp2s0
// address still precedes enp3s0 when listed after it, and a wlan0 address ending in .1 drops
// behind eth0.
TEST(LocalAddresses, physical_interfaces_come_first_and_each_interface_without_ipv4_is_skipped) {
  NetworkInterfaceInfo loopback{"lo", true, true, {"127.0.0.1"}, {"::1"}};
  NetworkInterfaceInfo down = up("eth1", {"10.9.9.9"});
  down.up = false;
  struct Case {
    const char* what;
    Interfaces interfaces;
    List expected;
  };
  const std::vector<Case> cases = {
      {"nothing but loopback", {loopback}, {}},
      {"wired only", {loopback, up("enp3s0", {"10.0.0.5"})}, {"10.0.0.5"}},
      {"wifi first, then wired",
       {up("enp3s0", {"10.0.0.5"}), up("wlp2s0", {"192.168.1.23"})},
       {"192.168.1.23", "10.0.0.5"}},
      {"a hotspot host's .1 wifi address goes last",
       {up("wlan0", {"192.168.43.1"}), up("eth0", {"10.0.0.5"})},
       {"10.0.0.5", "192.168.43.1"}},
      {"hotspot .1 alone", {up("wlan0", {"192.168.43.1"})}, {"192.168.43.1"}},
      {"virtual links after physical ones whatever their order",
       {up("docker0", {"172.17.0.1"}), up("tun0", {"10.8.0.6"}), up("veth12ab", {"172.18.0.5"}),
        up("br-5f1", {"172.19.0.1"}), up("wg0", {"10.66.0.2"}), up("eno1", {"192.168.0.20"})},
       {"192.168.0.20", "10.8.0.6", "172.18.0.5", "10.66.0.2", "172.17.0.1", "172.19.0.1"}},
      {"an interface with only IPv6 is skipped for the next one",
       {up("eth0", {}, {"fe80::1"}), up("enp0s31f6", {"192.168.2.7"})},
       {"192.168.2.7"}},
      {"down interfaces and link-local addresses are never chosen",
       {down, up("eth0", {"169.254.10.10", "192.168.5.5"})},
       {"192.168.5.5"}},
      {"unknown names rank between physical and virtual",
       {up("virbr0", {"192.168.122.1"}), up("lan0", {"192.168.7.7"}), up("eth0", {"10.1.1.1"})},
       {"10.1.1.1", "192.168.7.7", "192.168.122.1"}},
  };
  // Streaming c.what tags a failure with its row, so the loop shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(chooseLocalAddresses(c.interfaces), c.expected) << c.what;
}

TEST(LocalAddresses, ranking_puts_primary_first_unless_it_ends_with_dot_one) {
  EXPECT_EQ(rankIpAddresses({"10.0.0.5"}, std::string("192.168.1.23")), (List{"192.168.1.23", "10.0.0.5"}));
  EXPECT_EQ(rankIpAddresses({"10.0.0.5"}, std::string("192.168.43.1")), (List{"10.0.0.5", "192.168.43.1"}));
  EXPECT_EQ(rankIpAddresses({}, std::string("192.168.43.1")), (List{"192.168.43.1"}));
  EXPECT_EQ(rankIpAddresses({"10.0.0.5"}, std::nullopt), (List{"10.0.0.5"}));
  EXPECT_EQ(rankIpAddresses({"10.0.0.1", "10.0.0.5", "10.0.0.5"}, std::nullopt),
            (List{"10.0.0.5", "10.0.0.1"}));
}

// Returns the configured list, or throws a system_error the way a failing getifaddrs would when
// failing is set.
class FakeInterfaces : public NetworkInterfaceReader {
 public:
  std::vector<NetworkInterfaceInfo> list() const override {
    if (failing) throw std::system_error(EPERM, std::generic_category(), "getifaddrs");
    return interfaces;
  }
  Interfaces interfaces;
  bool failing = false;
};

// Records every argument it receives; updateCurrentIp can be made to throw to test a listener that
// fails mid-update.
class RecordingListener : public LocalIpListener {
 public:
  void updateWifiIp(const std::string& wifi) override { wifiIps.push_back(wifi); }
  void updateCurrentIp(const std::vector<std::string>& ips) override {
    if (failing) throw std::runtime_error("broken");
    currentIps.push_back(ips);
  }
  List wifiIps;
  std::vector<List> currentIps;
  bool failing = false;
};

TEST(LocalIpService,
     reading_publishes_ranked_addresses_and_an_unreadable_system_gives_an_empty_initialised_list) {
  boost::asio::io_context context;
  auto reader = std::make_shared<FakeInterfaces>();
  auto listener = std::make_shared<RecordingListener>();
  reader->interfaces = {up("wlp2s0", {"192.168.1.23"}), up("eth0", {"10.0.0.5"})};
  LocalIpService service(context.get_executor(), reader);
  service.setListener(listener);
  EXPECT_FALSE(service.state()->initialized);
  int published = 0;
  // published counts each state pushed to subscribers; the subscription is held for the whole
  // test.
  auto subscription = service.subscribe([&](const auto&) { ++published; });

  service.init();
  context.run_one();  // the immediate read
  EXPECT_EQ(service.state()->localIps, (List{"192.168.1.23", "10.0.0.5"}));
  EXPECT_TRUE(service.state()->initialized);
  EXPECT_EQ(listener->wifiIps, List{"192.168.1.23"});
  EXPECT_EQ(listener->currentIps.back(), (List{"192.168.1.23", "10.0.0.5"}));

  // fetch is checked right after the call with no handler run, so here it reads synchronously.
  service.fetch();
  EXPECT_EQ(published, 1) << "an unchanged list is not published again";

  listener->failing = true;
  reader->interfaces = {up("eth0", {"10.0.0.6"})};
  service.fetch();
  EXPECT_EQ(service.state()->localIps, (List{"192.168.1.23", "10.0.0.5"}))
      << "a failed update keeps the state";

  listener->failing = false;
  reader->failing = true;
  service.fetch();
  EXPECT_EQ(service.state()->localIps, List{});
  EXPECT_TRUE(service.state()->initialized);
}

// Each init queues one immediate read, giving two before any tick. The loop then runs handlers
// until two more reads arrive, bounded at 1000 so a timer that never fires fails the test instead
// of hanging it.
TEST(LocalIpService, addresses_are_read_again_on_every_timer_tick_after_a_repeated_init) {
  boost::asio::io_context context;
  auto reader = std::make_shared<FakeInterfaces>();
  auto listener = std::make_shared<RecordingListener>();
  // Ticks far apart enough that none falls inside the first poll, even under a sanitizer.
  LocalIpService service(context.get_executor(), reader, std::chrono::milliseconds(200));
  service.setListener(listener);
  service.init();
  service.init();  // a resume: replaces the timer of the first init
  context.poll();
  const auto immediateReads = listener->currentIps.size();
  EXPECT_EQ(immediateReads, 2u);
  reader->interfaces = {up("eth0", {"10.0.0.9"})};
  for (int guard = 0; guard < 1000 && listener->currentIps.size() < immediateReads + 2; ++guard)
    context.run_one();
  EXPECT_EQ(service.state()->localIps, List{"10.0.0.9"}) << "a tick read the changed interfaces";
}

// On this platform detection gives model "Linux" and type desktop. With no server state,
// buildOwnDevice fills ip, alias and port with "-", "-" and -1, sets https true and download
// false, and passes the fingerprint through.
TEST(OwnDevice, follows_server_addresses_and_overrides) {
  const DeviceInfoResult detected = detectDeviceInfo();
  EXPECT_EQ(detected.deviceModel, std::optional<std::string>("Linux"));
  EXPECT_EQ(detected.deviceType, DeviceType::desktop);

  auto offline = buildOwnDevice("id-1", NetworkState{}, nullptr, detected, "ABC");
  EXPECT_EQ(offline.ip, "-");
  EXPECT_EQ(offline.port, -1);
  EXPECT_EQ(offline.alias, "-");
  EXPECT_TRUE(offline.https);
  EXPECT_FALSE(offline.download);
  EXPECT_EQ(offline.version, "2.1");
  EXPECT_EQ(offline.fingerprint, "ABC");

  Notifier<NetworkState> network(NetworkState{{"10.0.0.5", "10.0.0.1"}, true});
  Notifier<std::optional<ServerState>> server(std::nullopt);
  // The server type override replaces desktop while the detected model is kept.
  Notifier<DeviceInfoResult> info(effectiveDeviceInfo(detected, DeviceType::server, std::nullopt));
  OwnDeviceProvider provider("id-1", network, server, info, [] { return std::string("FP"); });
  // The ip is the first of the network's local addresses, 10.0.0.5.
  EXPECT_EQ(provider.state()->ip, "10.0.0.5");
  EXPECT_EQ(provider.state()->deviceType, DeviceType::server);
  EXPECT_EQ(provider.state()->deviceModel, std::optional<std::string>("Linux"));

  ServerState running;
  running.alias = "Quiet Fox";
  running.port = 7826;
  running.https = false;
  running.webSendState = WebSendState{};
  // A running server supplies alias, port and https, and download is true while webSendState is
  // present.
  server.setState(std::optional<ServerState>(running));
  EXPECT_EQ(provider.state()->alias, "Quiet Fox");
  EXPECT_EQ(provider.state()->port, 7826);
  EXPECT_FALSE(provider.state()->https);
  EXPECT_TRUE(provider.state()->download);

  // A receive session's changes leave the own device alone; how the server runs does not.
  int published = 0;
  auto counting = provider.subscribe([&](const auto&) { ++published; });
  // Changing only the session publishes nothing, while clearing webSendState publishes once and
  // turns download off. An absent server brings the placeholders back.
  running.session = ReceiveSessionState{.sessionId = "s1"};
  server.setState(std::optional<ServerState>(running));
  EXPECT_EQ(published, 0);
  running.webSendState.reset();
  server.setState(std::optional<ServerState>(running));
  EXPECT_EQ(published, 1);
  EXPECT_FALSE(provider.state()->download);
  server.setState(std::optional<ServerState>());
  EXPECT_EQ(provider.state()->port, -1);
  EXPECT_EQ(provider.state()->alias, "-");
}

}  // namespace
}  // namespace kestrow
