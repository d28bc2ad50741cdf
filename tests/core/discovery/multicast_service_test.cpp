/*
 * Tests the multicast discovery of an IsolateContainer over a FakeMulticastBus, a FakePeerNetwork
 * and a FakeClock. Listening sends delayed announcement waves on every interface and logs
 * interfaces that fail to bind. Incoming datagrams are parsed into devices; own ones are dropped
 * and missing fields take the listener's values. Parse warnings are rate-limited per source.
 * Announcements are answered over TCP on a register route chosen by their version, falling back to
 * a datagram. Nothing is answered or announced while the server is stopped, and only one listener
 * may run.
 */
#include "core/net/discovery/multicast_service.h"

#include <gtest/gtest.h>

#include "core/net/discovery/isolate_container.h"
#include "discovery_test_support.h"
#include "fake_multicast_bus.h"

namespace kestrow::testing {
namespace {

// The port every test injects to and expects datagrams on.
constexpr std::int64_t port = 7826;

class MulticastServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.start(); }
  // The loop stops before the container is destroyed, so no loop work touches a container being
  // torn down.
  void TearDown() override {
    loop.stop();
    container.reset();
  }

  // Builds the container, with the FakeClock in the environment so the wave delays and the
  // per-minute log counts follow the test's clock.
  void make(SyncState state = testSyncState(),
            std::vector<NetworkInterfaceInfo> interfaces = {testInterface("eth0", "10.0.0.5")},
            std::vector<std::int64_t> announcementDelays = {0, 0, 0}) {
    DiscoveryEnvironment environment;
    environment.clientFactory = network->factory();
    environment.socketFactory = bus->factory();
    // The interfaces are captured by value because the lambda outlives this call.
    environment.listInterfaces = [interfaces] { return interfaces; };
    environment.announcementDelays = std::move(announcementDelays);
    environment.clock = &clock;
    container =
        std::make_unique<IsolateContainer>(loop.context().get_executor(), environment, std::move(state));
  }
  AsyncStreamPtr<Device> listen() {
    return loop.callSync([&] { return container->multicastDiscovery().startListener(); });
  }
  std::optional<Device> nextDevice(const AsyncStreamPtr<Device>& devices) {
    return runOn<std::optional<Device>>(loop, [devices]() -> boost::asio::awaitable<std::optional<Device>> {
      co_return co_await devices->next();
    });
  }
  // Builds a peer announcement with id and alias derived from the fingerprint, port 7000 and
  // https. The announce flag sets both the announcement and announce fields.
  static std::string announcement(const std::string& fingerprint, bool announce = true) {
    Json dto = {{"id", "peer-" + fingerprint},
                {"alias", "Peer " + fingerprint},
                {"version", "2.1"},
                {"deviceModel", "Mac"},
                {"deviceType", "desktop"},
                {"fingerprint", fingerprint},
                {"port", 7000},
                {"protocol", "https"},
                {"download", true},
                {"announcement", announce},
                {"announce", announce}};
    return dto.dump();
  }

  FakeClock clock;
  CoreLoop loop;
  std::shared_ptr<FakePeerNetwork> network = std::make_shared<FakePeerNetwork>();
  std::shared_ptr<FakeMulticastBus> bus = std::make_shared<FakeMulticastBus>();
  std::unique_ptr<IsolateContainer> container;
};

// The interface named "broken" fails to bind, so each wave sends two datagrams. For each wave the
// test waits for its single sleeper, checks that no datagram came early, and advances the clock to
// one millisecond short of the delay, where it must still sleep. Another millisecond releases the
// wave. For example, with a 500 ms delay the count stays at 2 after 499 ms and reaches 4 after 500
// ms.
TEST_F(MulticastServiceTest, listening_announces_three_waves_on_every_interface_each_after_its_delay) {
  LogCapture logs({"Multicast"});
  const std::vector<std::int64_t> delays = {100, 500, 2000};
  make(testSyncState(),
       {testInterface("eth0", "10.0.0.5"), testInterface("wlan0", "10.1.0.5"),
        testInterface("broken", "10.2.0.5")},
       delays);
  listen();
  for (std::size_t wave = 0; wave < delays.size(); ++wave) {
    ASSERT_TRUE(waitUntil([&] { return clock.sleepers() == 1; })) << "wave " << wave;
    EXPECT_EQ(bus->sent().size(), 2 * wave) << "a wave came before its delay";
    clock.advance(std::chrono::milliseconds(delays[wave] - 1));
    EXPECT_EQ(clock.sleepers(), 1u) << "wave " << wave << " did not wait its delay";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return bus->sent().size() >= 2 * (wave + 1); })) << "wave " << wave;
  }
  // Once the waves are over, only the listening socket stays open.
  ASSERT_TRUE(waitUntil([&] { return bus->openSockets() == 1; }))
      << "sending sockets are closed after the waves";
  const auto sent = bus->sent();
  EXPECT_EQ(sent.size(), 6u);
  int fromEth = 0, fromWlan = 0;
  for (const auto& datagram : sent) {
    fromEth += datagram.fromAddress == "10.0.0.5";
    fromWlan += datagram.fromAddress == "10.1.0.5";
    EXPECT_EQ(datagram.group, "224.0.0.131");
    EXPECT_EQ(datagram.port, port);
  }
  EXPECT_EQ(fromEth, 3);
  EXPECT_EQ(fromWlan, 3);
  const Json dto = Json::parse(sent[0].data);
  std::vector<std::string> keys;
  for (const auto& [key, value] : dto.items()) keys.push_back(key);
  // The test requires the fields in exactly this order.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "alias", "version", "deviceModel", "deviceType", "fingerprint",
                                      "port", "protocol", "download", "announcement", "announce"}));
  EXPECT_EQ(dto["id"], "own-uuid");
  EXPECT_EQ(dto["version"], "2.1");
  EXPECT_EQ(dto["announcement"], true);
  EXPECT_EQ(dto["protocol"], "http");
  // The failed interface is logged with port null, the working one with the port it bound.
  EXPECT_TRUE(
      logs.contains("Could not bind UDP multicast port (ip: [10.2.0.5], group: 224.0.0.131, port: null)"));
  EXPECT_TRUE(logs.contains("Bind UDP multicast port (ip: [10.0.0.5], group: 224.0.0.131, port: 7826)"));
}

TEST_F(MulticastServiceTest, a_group_that_is_not_multicast_binds_nothing_and_sends_nothing) {
  LogCapture logs({"Multicast"});
  SyncState state = testSyncState();
  state.multicastGroup = "10.0.0.1";
  make(state);
  listen();
  ASSERT_TRUE(waitUntil([&] {
    auto messages = logs.messages();
    return std::count(messages.begin(), messages.end(), "Announce via UDP") == 3;
  }));
  EXPECT_TRUE(bus->sent().empty());
  EXPECT_TRUE(
      logs.contains("Could not bind UDP multicast port (ip: [10.0.0.5], group: 10.0.0.1, port: 7826)"));
}

// With wifiIp set, the listener binds on that address instead of the first listed interface.
TEST_F(MulticastServiceTest, the_listener_binds_on_the_wifi_interface_when_there_is_one) {
  SyncState state = testSyncState();
  state.wifiIp = "10.1.0.5";
  make(state, {testInterface("eth0", "10.0.0.5"), testInterface("wlan0", "10.1.0.5")});
  LogCapture logs({"Multicast"});
  listen();
  EXPECT_TRUE(logs.contains("Bind UDP multicast port (ip: [10.1.0.5]"));
}

TEST_F(MulticastServiceTest, own_announcements_are_dropped_and_others_reported_with_their_source_address) {
  network->setRegisterStatus(200);
  make();
  auto devices = listen();
  bus->inject(port, "10.0.0.5", announcement("OWNFINGERPRINT"));
  bus->inject(port, "10.0.0.9", announcement("PEER"));
  const auto device = nextDevice(devices);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->fingerprint, "PEER");
  EXPECT_EQ(device->ip, "10.0.0.9");
  EXPECT_EQ(device->port, 7000);
  EXPECT_TRUE(device->https);
  EXPECT_TRUE(device->download);
}

// The datagram has only id, alias and fingerprint. The device gets the listener's port, http,
// version 1.0, desktop type and download off.
TEST_F(MulticastServiceTest, an_announcer_that_gives_no_port_or_protocol_gets_the_listeners_values) {
  network->setRegisterStatus(200);
  make();
  auto devices = listen();
  bus->inject(port, "10.0.0.9", R"({"id":"x","alias":"Bare","fingerprint":"BARE"})");
  const auto device = nextDevice(devices);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->port, port);
  EXPECT_FALSE(device->https);
  EXPECT_EQ(device->version, "1.0");
  EXPECT_EQ(device->deviceType, DeviceType::desktop);
  EXPECT_FALSE(device->download);
}

// The five inputs are invalid UTF-8, non-JSON text, a JSON array, an object missing required
// fields and truncated JSON. Each must produce exactly one parse warning.
TEST_F(MulticastServiceTest, datagrams_that_are_not_announcements_are_dropped_with_a_warning) {
  make();
  LogCapture logs({"Multicast"});
  auto devices = listen();
  const std::vector<std::string> bad = {"\xff\xfe", "not json", "[1,2]", R"({"alias":"only"})", "{"};
  // Each from a device of its own: repeats from one device are summarised (the test below).
  for (std::size_t i = 0; i < bad.size(); ++i) bus->inject(port, "10.0.0." + std::to_string(20 + i), bad[i]);
  bus->inject(port, "10.0.0.9", announcement("LAST", false));  // marks the end of the bad ones
  const auto device = nextDevice(devices);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->fingerprint, "LAST");
  auto messages = logs.messages();
  EXPECT_EQ(
      std::count_if(messages.begin(), messages.end(),
                    [](const std::string& m) { return m.starts_with("Could not parse multicast message"); }),
      static_cast<long>(bad.size()));
}

// 500 copies from one address give three parse warnings, and each record, message plus error,
// stays under 400 characters. The remaining 497 (500 minus the 3 written) are reported in one
// summary line once the minute has passed.
TEST_F(MulticastServiceTest, a_flood_of_malformed_datagrams_writes_a_few_short_lines_not_one_per_datagram) {
  make();
  LogCapture logs({"Multicast"});
  auto devices = listen();
  // A datagram the size of a UDP payload, that the JSON reader would quote in its error.
  const std::string garbage = "[\"" + std::string(60'000, 'G');
  for (int i = 0; i < 500; ++i) bus->inject(port, "10.0.0.66", garbage);
  bus->inject(port, "10.0.0.9", announcement("LAST", false));
  ASSERT_TRUE(nextDevice(devices));
  const auto messages = logs.messages();
  EXPECT_EQ(
      std::count_if(messages.begin(), messages.end(),
                    [](const std::string& m) { return m.starts_with("Could not parse multicast message"); }),
      3);
  for (const auto& record : logs.records()) {
    EXPECT_LT(record.message.size() + record.error.value_or("").size(), 400u)
        << record.message.substr(0, 100);
  }
  // The count is written when the minute ends, though nothing more comes from anyone.
  clock.advance(std::chrono::seconds(60));
  EXPECT_TRUE(waitUntil([&] {
    const auto lines = logs.messages();
    return std::find(lines.begin(), lines.end(), "497 more like this from 10.0.0.66 in the last minute") !=
           lines.end();
  }));
}

// Version 1.0 is answered on the v1 route and 2.1 on v2. Each URL uses https and port 7000 taken
// from the announcement. The body must list its fields in this order, ending with id.
TEST_F(MulticastServiceTest, an_announcement_is_answered_on_the_register_route_of_its_version) {
  network->setRegisterStatus(200);
  make();
  LogCapture logs({"Multicast"});
  auto devices = listen();
  Json old = Json::parse(announcement("OLD"));
  old["version"] = "1.0";
  bus->inject(port, "10.0.0.8", old.dump());
  bus->inject(port, "10.0.0.9", announcement("NEW"));
  ASSERT_TRUE(waitUntil([&] { return network->posts().size() == 2; }));
  std::set<std::string> urls;
  for (const auto& post : network->posts()) urls.insert(post.url);
  EXPECT_EQ(urls, (std::set<std::string>{"https://10.0.0.8:7000/api/Zephrin/v1/register",
                                         "https://10.0.0.9:7000/api/Zephrin/v2/register"}));
  const Json body = Json::parse(network->posts()[0].body);
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"alias", "version", "deviceModel", "deviceType", "fingerprint",
                                            "port", "protocol", "download", "id"}));
  ASSERT_TRUE(waitUntil(
      [&] { return logs.contains("Respond to announcement of Peer NEW (10.0.0.9, model: Mac) via TCP"); }));
}

// With register status 400, the TCP answer fails and exactly one datagram is sent instead, with
// announcement and announce both false. Only the single failed post is made.
TEST_F(MulticastServiceTest, a_refused_register_answer_falls_back_to_a_datagram_that_is_not_answered_again) {
  network->setRegisterStatus(400);
  make();
  LogCapture logs({"Multicast"});
  auto devices = listen();
  // The three start-up waves are awaited first, so before counts none of them.
  ASSERT_TRUE(waitUntil([&] { return bus->sent().size() >= 3; }));  // the own start-up waves
  const auto before = bus->sent().size();
  bus->inject(port, "10.0.0.9", announcement("PEER"));
  ASSERT_TRUE(waitUntil([&] { return logs.contains("with UDP because TCP failed"); }));
  const auto sent = bus->sent();
  ASSERT_EQ(sent.size(), before + 1);
  const Json answer = Json::parse(sent.back().data);
  EXPECT_EQ(answer["announcement"], false);
  EXPECT_EQ(answer["announce"], false);
  EXPECT_TRUE(logs.contains(
      "Respond to announcement of peer-PEER, Peer PEER (10.0.0.9, model: Mac) with UDP because TCP failed"));
  EXPECT_EQ(network->posts().size(), 1u) << "a datagram answer is heard but not answered";
}

// With the server stopped from the start, the peer is still reported but never answered. The empty
// callSync lets pending loop work finish before posts are checked.
TEST_F(MulticastServiceTest, a_device_whose_server_was_stopped_at_start_answers_nobody) {
  SyncState state = testSyncState();
  state.serverRunning = false;
  make(state);
  auto devices = listen();
  bus->inject(port, "10.0.0.9", announcement("PEER"));
  ASSERT_TRUE(nextDevice(devices));
  loop.callSync([] {});
  EXPECT_TRUE(network->posts().empty());
}

// "Offline" in the settings stops the server after the listener started: from then on this device must
// not appear anywhere, or other devices keep a tile that cannot be reached.
TEST_F(MulticastServiceTest,
       while_the_server_is_stopped_nothing_is_answered_or_announced_and_after_it_runs_again_it_is) {
  // The server state is changed by dispatching UpdateSyncStateAction with a modified copy of the
  // container's current sync state.
  network->setRegisterStatus(200);
  make();
  auto devices = listen();
  ASSERT_TRUE(waitUntil([&] { return bus->sent().size() >= 3; }));  // the start-up waves
  auto setRunning = [&](bool running) {
    loop.callSync([&] {
      SyncState state = container->syncState();
      state.serverRunning = running;
      container->sync().dispatch(UpdateSyncStateAction{state});
    });
  };
  setRunning(false);
  const auto sentBefore = bus->sent().size();
  bus->inject(port, "10.0.0.9", announcement("PEER"));
  ASSERT_TRUE(nextDevice(devices)) << "the announcer is still heard";
  // A direct announcement while stopped must also send nothing.
  runOn(loop, container->multicastDiscovery().sendAnnouncement());
  loop.callSync([] {});
  EXPECT_TRUE(network->posts().empty()) << "no registration anywhere";
  EXPECT_EQ(bus->sent().size(), sentBefore) << "no announcement and no datagram answer";

  // After the server runs again, the same announcement is answered with one register post.
  setRunning(true);
  bus->inject(port, "10.0.0.9", announcement("PEER"));
  ASSERT_TRUE(nextDevice(devices));
  EXPECT_TRUE(waitUntil([&] { return network->posts().size() == 1; }));
}

// A second startListener does not fail. It returns a stream that ends at once and logs that it is
// already listening.
TEST_F(MulticastServiceTest, a_second_listener_gets_an_empty_stream) {
  make();
  listen();
  LogCapture logs({"Multicast"});
  auto second = listen();
  EXPECT_FALSE(nextDevice(second));
  EXPECT_TRUE(logs.contains("Already listening to multicast"));
}

}  // namespace
}  // namespace kestrow::testing
