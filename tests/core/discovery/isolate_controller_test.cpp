/*
 * Tests IsolateController on a CoreLoop, with peers from a FakePeerNetwork and sockets from a
 * FakeMulticastBus. Before IsolateSetupAction, every request throws IsolateStateError naming the
 * missing worker, and a sync action still updates the held state. After setup there are three
 * workers. Request ids are shared by every kind of request, and concurrent scans keep separate
 * streams. State changes reach every worker, and after disposal a new scan's stream never ends.
 * The fixture helpers dispatch on the loop thread, either with callSync or by awaiting a coroutine
 * through runOn.
 */
#include "core/net/discovery/isolate_controller.h"
#include "core/runtime/await.h"

#include <gtest/gtest.h>

#include "discovery_test_support.h"
#include "fake_multicast_bus.h"

namespace kestrow::testing {
namespace {

// The controller is built in SetUp but not set up, so each test decides whether the workers exist.
class IsolateControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop is started first because the controller is given the loop's executor, and every
    // dispatch below runs on the loop thread.
    loop.start();
    environment.clientFactory = network->factory();
    environment.socketFactory = bus->factory();
    // The environment lists a single interface, at the address the scans below use as their own.
    environment.listInterfaces = [] {
      return std::vector<NetworkInterfaceInfo>{testInterface("eth0", "10.0.0.5")};
    };
    // Three zero delays make each announcement go out as three waves with no wait; the
    // state-change test waits for exactly three new datagrams.
    environment.announcementDelays = {0, 0, 0};
    controller = std::make_unique<IsolateController>(loop.context().get_executor(), environment,
                                                     ParentIsolateState::initial(testSyncState()));
  }
  void TearDown() override {
    // Disposal runs on the loop before it stops; it also runs after a test that already disposed,
    // as after_disposal_requests_go_nowhere does.
    loop.callSync([&] { controller->dispatch(IsolateDisposeAction{}); });
    loop.stop();
  }

  // Blocks until the setup action's awaitable has finished; runOn needs a result, hence the dummy
  // true.
  void setup() {
    runOn<bool>(loop, [&]() -> boost::asio::awaitable<bool> {
      KESTROW_AWAIT(controller->dispatch(IsolateSetupAction{}));
      co_return true;
    });
  }
  // The stream is returned at once, before any device is found; tests read it later with collect.
  AsyncStreamPtr<Device> scan(const std::string& ownAddress) {
    return loop.callSync([&] {
      return controller->dispatch(IsolateInterfaceHttpDiscoveryAction{ownAddress, 7826, false});
    });
  }
  // The coroutine awaits the request itself, so this returns the probed device, or nullopt when
  // nothing answers at that address.
  std::optional<Device> probe(const std::string& ip) {
    return runOn<std::optional<Device>>(loop, [&, ip]() -> boost::asio::awaitable<std::optional<Device>> {
      IsolateTargetHttpDiscoveryAction action{ip, 7826, false};
      auto request = controller->dispatch(std::move(action));
      co_return co_await std::move(request);
    });
  }

  CoreLoop loop;
  std::shared_ptr<FakePeerNetwork> network = std::make_shared<FakePeerNetwork>();
  std::shared_ptr<FakeMulticastBus> bus = std::make_shared<FakeMulticastBus>();
  DiscoveryEnvironment environment;
  std::unique_ptr<IsolateController> controller;
};

// Each refusal is thrown synchronously from dispatch inside callSync. Favourite discovery is
// refused with the scan worker's name, since it has no worker of its own.
TEST_F(IsolateControllerTest, requests_before_the_workers_are_up_fail_with_the_worker_named) {
  // Returns the error text, or "no error" when nothing was thrown, so a missing refusal shows as a
  // wrong message instead of an escaped exception.
  auto message = [&](auto fn) {
    try {
      loop.callSync(fn);
    } catch (const IsolateStateError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { controller->dispatch(IsolateSendMulticastAnnouncementAction{}); }),
            "multicastDiscovery is not initialized");
  EXPECT_EQ(message([&] {
              controller->dispatch(IsolateInterfaceHttpDiscoveryAction{"10.0.0.5", 1, false});
            }),
            "httpScanDiscovery is not initialized");
  EXPECT_EQ(message([&] {
              controller->dispatch(IsolateFavoriteHttpDiscoveryAction{{{"10.0.0.9", 1}}, false});
            }),
            "httpScanDiscovery is not initialized");
  // The probe's error passes out of the coroutine and through runOn to the test thread.
  EXPECT_THROW(probe("10.0.0.9"), IsolateStateError);
  // A sync action still updates the held state.
  loop.callSync([&] { controller->dispatch(IsolateSyncSettingsAction{"224.0.0.200", 900}); });
  EXPECT_EQ(controller->state()->syncState.multicastGroup, "224.0.0.200");
  // next() is 0 here and 3 after three accepted requests in the next test, so refused requests do
  // not advance the counter.
  EXPECT_EQ(controller->ids().next(), 0) << "a refused request takes no id";
}

// Each worker must run on its own isolate and log its ready line under the ChildIsolateMain
// logger.
TEST_F(IsolateControllerTest, setup_starts_three_workers_that_each_log_ready) {
  LogCapture logs({"ChildIsolateMain"});
  setup();
  const auto state = controller->state();
  ASSERT_TRUE(state->httpScanDiscovery && state->httpTargetDiscovery && state->multicastDiscovery);
  EXPECT_NE(state->httpScanDiscovery->isolate, state->multicastDiscovery->isolate);
  for (const char* name :
       {"HttpScanDiscoveryIsolate", "HttpTargetDiscoveryIsolate", "MulticastDiscoveryIsolate"}) {
    const std::string line = std::string("Child isolate is ready: ") + name + " (logLevel: INFO)";
    // The ready lines come from the workers asynchronously, so the test polls for each.
    EXPECT_TRUE(waitUntil([&] { return logs.contains(line); })) << line;
  }
}

// One counter serves scans and probes alike, and a probe that finds nothing still takes an id.
TEST_F(IsolateControllerTest, request_ids_count_up_across_kinds_of_request) {
  setup();
  network->addPeer("10.0.0.9", peerInfo("Peer", "PEERFP"));
  EXPECT_EQ(collect(loop, scan("10.0.0.5")).size(), 1u);  // id 0
  EXPECT_TRUE(probe("10.0.0.9").has_value());             // id 1
  EXPECT_FALSE(probe("10.0.0.10").has_value());           // id 2
  // The counter is read on the loop thread, where the controller is used.
  EXPECT_EQ(loop.callSync([&] { return controller->ids().next(); }), 3);
}

// Both streams exist before either is collected, so the two scans run at the same time. Each gets
// only peers in its own address range: one from 10.0.0.x and two from 10.0.1.x.
TEST_F(IsolateControllerTest, two_scans_at_once_each_get_their_own_devices_and_end) {
  setup();
  network->addPeer("10.0.0.9", peerInfo("A", "FP-A"));
  network->addPeer("10.0.1.9", peerInfo("B", "FP-B"));
  network->addPeer("10.0.1.10", peerInfo("C", "FP-C"));
  auto first = scan("10.0.0.5");
  auto second = scan("10.0.1.5");
  const auto a = collect(loop, first);
  const auto b = collect(loop, second);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].alias, "A");
  EXPECT_EQ(b.size(), 2u);
  for (const auto& device : b) EXPECT_TRUE(device.ip.starts_with("10.0.1."));
}

// The device carries the peer's own id, the probed address and the port from the request.
TEST_F(IsolateControllerTest, a_target_probe_answers_the_device_or_none) {
  setup();
  network->addPeer("10.0.0.9", peerInfo("Peer", "PEERFP", "peer-1"));
  const auto found = probe("10.0.0.9");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "peer-1");
  EXPECT_EQ(found->ip, "10.0.0.9");
  EXPECT_EQ(found->port, 7826);
  EXPECT_FALSE(probe("10.0.0.77"));
}

// The three sync actions are dispatched in one turn of the loop, and the held state shows the new
// alias right after.
TEST_F(IsolateControllerTest, a_state_change_reaches_every_worker) {
  setup();
  network->addPeer("10.0.0.9", peerInfo("Peer", "PEERFP"));
  SyncState changed = testSyncState("NEWFINGERPRINT", 60000);
  changed.discoveryTimeout = 1234;
  loop.callSync([&] {
    controller->dispatch(IsolateSyncSecurityContextAction{changed.securityContext});
    controller->dispatch(IsolateSyncSettingsAction{changed.multicastGroup, 1234});
    controller->dispatch(IsolateSyncServerStateAction{"New Alias", 60000, ProtocolType::http, true, true});
  });
  EXPECT_EQ(controller->state()->syncState.alias, "New Alias");

  // Scan and target workers: their probes carry the new fingerprint, from a client built for it.
  ASSERT_TRUE(probe("10.0.0.9"));
  collect(loop, scan("10.0.0.5"));
  // Every probe the fake recorded, from both the target probe and the scan, must send the new
  // fingerprint as its first query pair.
  for (const auto& probe : network->probes()) {
    EXPECT_EQ(probe.query.at(0), (std::pair<std::string, std::string>("fingerprint", "NEWFINGERPRINT")));
  }
  // clientsBuilt records a fingerprint and a time-out per built client; the last one uses the 1234
  // passed in the settings action.
  const auto clients = network->clientsBuilt();
  ASSERT_FALSE(clients.empty());
  EXPECT_EQ(clients.back(), (std::pair<std::string, std::int64_t>("NEWFINGERPRINT", 1234)));

  // Multicast worker: the next announcement carries the new port, alias and web-share flag.
  const auto before = bus->sent().size();
  loop.callSync([&] { controller->dispatch(IsolateSendMulticastAnnouncementAction{}); });
  waitUntil([&] { return bus->sent().size() >= before + 3; });
  const auto sent = bus->sent();
  ASSERT_GE(sent.size(), before + 3);
  // The last datagram carries the port, alias and download flag from the server-state action and
  // the fingerprint from the security context.
  const Json announcement = Json::parse(sent.back().data);
  EXPECT_EQ(sent.back().port, 60000);
  EXPECT_EQ(announcement["alias"], "New Alias");
  EXPECT_EQ(announcement["download"], true);
  EXPECT_EQ(announcement["fingerprint"], "NEWFINGERPRINT");
}

// After disposal the scan worker's isolate is killed. A new scan still returns a stream, but it
// never ends, so collect gives up after 300 ms and throws.
TEST_F(IsolateControllerTest, after_disposal_requests_go_nowhere) {
  setup();
  loop.callSync([&] { controller->dispatch(IsolateDisposeAction{}); });
  EXPECT_TRUE(controller->state()->httpScanDiscovery->isolate->killed());
  auto stream = scan("10.0.0.5");
  EXPECT_THROW(collect(loop, stream, 300ms), std::runtime_error) << "the stream never ends";
}

}  // namespace
}  // namespace kestrow::testing
