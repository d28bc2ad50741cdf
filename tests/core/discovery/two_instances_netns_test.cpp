// Two instances on two network namespaces joined by a veth pair, created by the test inside the
// loopback-only namespace that the test runner provides. Nothing leaves the namespaces.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/detached.hpp>
#include <cstdlib>

#include "core/features/transfer/peer_route_flow.h"
#include "core/net/discovery/isolate_controller.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/runtime/await.h"
#include "discovery_test_support.h"
#include "support/fake_ui_port.h"
#include "support/namespace_pair.h"
#include "support/persistence_fixture.h"
#include "support/test_identity.h"
#include "support/test_server.h"

namespace kestrow::testing {
namespace {

// Addresses of the benchmarking range (198.18.0.0/15), which exists only inside these namespaces.
constexpr const char* addressA = "198.18.7.1";
constexpr const char* addressB = "198.18.7.2";
constexpr std::int64_t transferPort = 7826;

class NoEffects : public PeerRouteEffects {
 public:
  boost::asio::awaitable<void> addChatDevice(Device) override { co_return; }
  boost::asio::awaitable<bool> addChatMessage(nlohmann::json, ChatTextOrigin) override { co_return true; }
  void changeToSendTab() override {}
  boost::asio::awaitable<void> onDeviceTap(Device) override { co_return; }
  boost::asio::awaitable<bool> loadSelectionFromArgs(std::vector<std::string>) override { co_return false; }
  bool sendSelectionEmpty() override { return true; }
  boost::asio::awaitable<void> startSendSession(Device) override { co_return; }
  void pairedByShownCode(const std::string&) override {}
  void pairedByPasswordCode() override {}
  void chatMessageStored() override {}
};

// One Kestrow core as far as discovery needs it: server with the discovery routes, the three
// workers on real sockets, nearby devices.
struct Instance {
  explicit Instance(std::string alias) : alias(std::move(alias)) {}

  bool start(const std::string& netns, bool multicast, bool https = false) {
    if (!startLoopIn(loop, netns)) return false;
    // Each instance of a test gets an identity of its own.
    static int nextIdentity = 0;
    identity = testIdentity(nextIdentity++ % testIdentityCount).context;
    persistence = fixture.start();
    favorites = std::make_unique<FavoritesService>(persistence);
    SyncState sync;
    sync.uuid = alias + "-id";
    sync.securityContext = identity;
    sync.deviceInfo = DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
    sync.alias = alias;
    sync.port = transferPort;
    sync.protocol = https ? ProtocolType::https : ProtocolType::http;
    sync.multicastGroup = multicast ? "224.0.0.131" : "not-a-group";
    sync.discoveryTimeout = discoveryTimeoutMs;
    DiscoveryEnvironment environment;  // real client, real sockets, real interfaces
    isolates = std::make_unique<IsolateController>(loop.context().get_executor(), environment,
                                                   ParentIsolateState::initial(sync));
    nearby = std::make_unique<NearbyDevicesService>(
        loop.context().get_executor(), *isolates, *favorites, log,
        [](const Device&) -> boost::asio::awaitable<bool> { co_return false; });
    // Inside its own namespace the instance listens on every interface, as the app does.
    server = std::make_unique<TestServer>(
        loop, TestServerOptions{.alias = alias,
                                .https = https,
                                .port = transferPort,
                                .showToken = "token",
                                .identity = identity,
                                .clientTimeoutMs = discoveryTimeoutMs,
                                .bindAddress = "0.0.0.0",
                                .randomAlias = "Random",
                                .localIps = [] { return std::vector<std::string>{}; }});
    clients = server->clients();
    routes = server->addDiscoveryRoutes(ReceiveDiscoveryDependencies{
        .nearby = nearby.get(),
        .discoveryLog = &log,
        .pairing = &pairing,
        .flow = &peerFlow,
        .effects = &effects,
        .ownDevice = &ownDevice,
        .deviceUuid = [id = sync.uuid] { return id; },
        .deviceInfo =
            [] {
              return DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
            },
        .translations = [] { return englishTexts(); },
    });
    server->start();
    runOn<bool>(loop, [&]() -> boost::asio::awaitable<bool> {
      KESTROW_AWAIT(isolates->dispatch(IsolateSetupAction{}));
      co_return true;
    });
    return true;
  }

  void listenMulticast() {
    loop.post([this] {
      boost::asio::co_spawn(
          loop.context(),
          [this]() -> boost::asio::awaitable<void> {
            auto listening = nearby->dispatch(StartMulticastListener{});
            co_await std::move(listening);
          },
          boost::asio::detached);
    });
  }

  bool knows(const std::string& ip) {
    return loop.callSync([&] { return nearby->state()->devices.contains(ip); });
  }

  void stop() {
    if (!loop.running()) return;
    loop.callSync([&] { isolates->dispatch(IsolateDisposeAction{}); });
    server->stop();
    loop.stop();
  }

  ~Instance() { stop(); }

  std::string alias;
  // Probes wait this long for an answer; a scan under heavy load needs more than the default.
  std::int64_t discoveryTimeoutMs = 300;
  CoreLoop loop;
  StoredSecurityContext identity;
  testing::PersistenceFixture fixture;
  std::shared_ptr<PersistenceService> persistence;
  std::unique_ptr<FavoritesService> favorites;
  std::unique_ptr<IsolateController> isolates;
  DiscoveryLogger log;
  std::unique_ptr<NearbyDevicesService> nearby;
  Notifier<Device> ownDevice;
  PairingGate pairing;
  FakeUiPort ui;
  PeerRouteFlow peerFlow{ui};
  NoEffects effects;
  std::unique_ptr<TestServer> server;
  std::shared_ptr<const HttpClientCollection> clients;
  std::shared_ptr<ReceiveDiscoveryRoutes> routes;
};

class TwoInstancesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root; run through scripts/test.sh";
    if (!runQuietly("ip -V")) GTEST_SKIP() << "the ip tool is missing";
    namespaces = std::make_unique<NamespacePair>("disc", addressA, addressB);
    if (!namespaces->ok) GTEST_SKIP() << "cannot create network namespaces with a veth pair here";
  }
  std::unique_ptr<NamespacePair> namespaces;
};

TEST_F(TwoInstancesTest, two_https_instances_find_each_other_by_multicast_within_the_announcement_waves) {
  LogCapture logs({"Multicast"});
  Instance a("Instance A"), b("Instance B");
  ASSERT_TRUE(a.start(namespaces->a, true, true));
  ASSERT_TRUE(b.start(namespaces->b, true, true));
  const auto started = std::chrono::steady_clock::now();
  a.listenMulticast();
  b.listenMulticast();
  // The last wave goes out 2.6 s after the listener binds; allow for slow machines.
  EXPECT_TRUE(waitUntil([&] { return a.knows(addressB); }, 8000ms)) << "A never heard B";
  const auto firstFound = std::chrono::steady_clock::now();
  EXPECT_TRUE(waitUntil([&] { return b.knows(addressA); }, 8000ms)) << "B never heard A";
  std::printf("figure: workers up to first peer found by multicast: %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(firstFound - started).count()));
  const Device peer = a.loop.callSync([&] { return a.nearby->state()->devices.at(addressB); });
  EXPECT_EQ(peer.alias, "Instance B");
  EXPECT_EQ(peer.port, transferPort);
  EXPECT_TRUE(peer.https);
  EXPECT_EQ(peer.fingerprint, b.identity.certificateHash);

  // The fingerprint B claims is proven by B's certificate; a claim of another one is not.
  auto verify = pinnedInfoVerifier([&] { return a.clients->discoveryClient; });
  Device forged = peer;
  forged.fingerprint = a.identity.certificateHash;
  const auto proven =
      runOn<std::pair<bool, bool>>(a.loop, [&]() -> boost::asio::awaitable<std::pair<bool, bool>> {
        auto real = verify(peer);
        const bool first = co_await std::move(real);
        auto fake = verify(forged);
        const bool second = co_await std::move(fake);
        co_return std::pair(first, second);
      });
  EXPECT_TRUE(proven.first);
  EXPECT_FALSE(proven.second);
  // Announcements are answered on the announcer's register route, which takes the answer.
  EXPECT_TRUE(waitUntil([&] { return logs.contains(") via TCP"); }, 5000ms));
  EXPECT_FALSE(logs.contains("with UDP because TCP failed"));
  b.stop();
  a.stop();
}

TEST_F(TwoInstancesTest, with_multicast_blocked_a_subnet_scan_finds_the_other_instance) {
  Instance a("Instance A"), b("Instance B");
  // A second is far more than loopback-speed veth needs, so a busy test machine cannot make the
  // answering peer miss its probe.
  a.discoveryTimeoutMs = 1000;
  ASSERT_TRUE(a.start(namespaces->a, false));
  ASSERT_TRUE(b.start(namespaces->b, false));
  const auto started = std::chrono::steady_clock::now();
  runOn<bool>(
      a.loop,
      [&]() -> boost::asio::awaitable<bool> {
        auto scan = a.nearby->dispatch(StartLegacyScan{transferPort, addressA, false});
        co_await std::move(scan);
        co_return true;
      },
      60'000ms);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  std::printf("figure: full /24 scan with one peer answering: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  ASSERT_TRUE(a.knows(addressB));
  EXPECT_EQ(a.loop.callSync([&] { return a.nearby->state()->devices.size(); }), 1u) << "only B answers";
  EXPECT_EQ(a.loop.callSync([&] { return a.nearby->state()->devices.at(addressB).alias; }), "Instance B");
  EXPECT_TRUE(a.loop.callSync([&] { return a.nearby->state()->runningIps.empty(); }));

  // The same scan with nobody answering: bounded by the discovery time-out, 50 probes at a time.
  b.stop();
  const auto silentStart = std::chrono::steady_clock::now();
  const auto found = a.loop.callSync([&] {
    return a.isolates->dispatch(IsolateInterfaceHttpDiscoveryAction{addressA, transferPort, false});
  });
  EXPECT_TRUE(collect(a.loop, found, 60'000ms).empty());
  const auto silent = std::chrono::steady_clock::now() - silentStart;
  std::printf("figure: full /24 scan with no peer answering (time-out 1000 ms): %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(silent).count()));
  EXPECT_LT(silent, 20'000ms) << "about six rounds of the 1000 ms time-out";
  a.stop();
}

}  // namespace
}  // namespace kestrow::testing
