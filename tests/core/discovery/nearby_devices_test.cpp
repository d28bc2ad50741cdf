/*
 * Tests NearbyDevicesService and ScanFacade on top of an IsolateController and a FavoritesService
 * backed by a PersistenceFixture, with a FakeClock for delays, sweeps and staleness. The service
 * keeps found devices keyed by address, in the order first seen, and updates favourite aliases
 * only for peers whose identity check succeeds. It marks running scans and registers what the
 * workers find or hear. It caps the list under floods while keeping devices that registered over
 * TCP, and drops devices that stop announcing. The facade's smart scan falls back to a subnet scan
 * only under the conditions the sources report.
 */
#include <gtest/gtest.h>

#include <boost/asio/detached.hpp>

#include "core/features/home/home_tab.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/net/discovery/scan_facade.h"
#include "core/runtime/await.h"
#include "discovery_test_support.h"
#include "fake_multicast_bus.h"
#include "support/persistence_fixture.h"

namespace kestrow::testing {
namespace {

// Builds a test device whose id follows from its fingerprint, with a fixed version and port.
Device device(const std::string& ip, const std::string& fingerprint, const std::string& alias = "Peer",
              std::int64_t scanTime = 0) {
  Device d;
  d.id = "id-" + fingerprint;
  d.ip = ip;
  d.version = "2.1";
  d.port = 7826;
  d.fingerprint = fingerprint;
  d.alias = alias;
  d.scanTime = scanTime;
  return d;
}

class NearbyDevicesTest : public ::testing::Test {
 protected:
  // Persistence is started before the favourites that use it. The service's identity check treats
  // a device as proven when its fingerprint is in provenFingerprints. The facade reads tab,
  // favourites and localIps through lambdas, so tests can change them between cases.
  void SetUp() override {
    loop.start();
    persistence = fixture.start();
    favorites = std::make_unique<FavoritesService>(persistence);
    environment.clientFactory = network->factory();
    environment.socketFactory = bus->factory();
    environment.listInterfaces = [] {
      return std::vector<NetworkInterfaceInfo>{testInterface("eth0", "10.0.0.5")};
    };
    environment.announcementDelays = {0, 0, 0};
    isolates = std::make_unique<IsolateController>(loop.context().get_executor(), environment,
                                                   ParentIsolateState::initial(testSyncState()));
    nearby = std::make_unique<NearbyDevicesService>(
        loop.context().get_executor(), *isolates, *favorites, log,
        [this](const Device& d) -> boost::asio::awaitable<bool> {
          co_return provenFingerprints.count(d.fingerprint) > 0;
        },
        clock);
    facade = std::make_unique<ScanFacade>(*nearby,
                                          ScanFacade::Sources{
                                              .settings = [] { return SettingsState{}; },
                                              .favorites = [this] { return *favorites->state(); },
                                              .sendTabShown = [this] { return tab == HomeTab::send; },
                                              .network =
                                                  [this] {
                                                    return NetworkState{localIps, true};
                                                  },
                                          },
                                          fallbackDelayMillis, clock);
  }
  void TearDown() override {
    // The workers are disposed on the loop before it stops.
    loop.callSync([&] { isolates->dispatch(IsolateDisposeAction{}); });
    loop.stop();
  }

  void setupWorkers() {
    runOn<bool>(loop, [&]() -> boost::asio::awaitable<bool> {
      KESTROW_AWAIT(isolates->dispatch(IsolateSetupAction{}));
      co_return true;
    });
  }
  // Blocks until the dispatched step has ended; an exception thrown by the step reaches the
  // caller.
  template <class Action>
  void run(Action action) {
    runOn<bool>(loop, [&, action]() mutable -> boost::asio::awaitable<bool> {
      auto step = nearby->dispatch(std::move(action));
      co_await std::move(step);
      co_return true;
    });
  }
  // Starts a scan action on the loop; the future is ready when it has ended.
  template <class Action>
  std::future<void> startFacade(Action action) {
    // use_future makes the future rethrow the action's exception from get().
    return boost::asio::co_spawn(
        loop.context(),
        [this, action]() mutable -> boost::asio::awaitable<void> {
          auto step = facade->dispatch(std::move(action));
          co_await std::move(step);
        },
        boost::asio::use_future);
  }
  // The keys come back in the order the devices were first registered, which the tests compare.
  std::vector<std::string> addresses() {
    return loop.callSync([&] { return nearby->state()->devices.keys(); });
  }

  static constexpr std::int64_t fallbackDelayMillis = 1000;
  FakeClock clock;
  CoreLoop loop;
  testing::PersistenceFixture fixture;
  std::shared_ptr<PersistenceService> persistence;
  std::unique_ptr<FavoritesService> favorites;
  std::shared_ptr<FakePeerNetwork> network = std::make_shared<FakePeerNetwork>();
  std::shared_ptr<FakeMulticastBus> bus = std::make_shared<FakeMulticastBus>();
  DiscoveryEnvironment environment;
  std::unique_ptr<IsolateController> isolates;
  DiscoveryLogger log;
  std::set<std::string> provenFingerprints;
  std::unique_ptr<NearbyDevicesService> nearby;
  std::unique_ptr<ScanFacade> facade;
  HomeTab tab = HomeTab::send;
  std::vector<std::string> localIps = {"10.0.0.5"};
};

TEST_F(NearbyDevicesTest, a_paired_device_seen_again_keeps_its_pairing_time_and_its_place) {
  run(RegisterDeviceAction{device("10.0.0.1", "A")});
  run(RegisterDeviceAction{device("10.0.0.2", "B", "Paired", 1'700'000'000'000)});
  run(RegisterDeviceAction{device("10.0.0.2", "B", "Renamed", 0)});
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  const Device held = nearby->state()->devices.at("10.0.0.2");
  EXPECT_EQ(held.scanTime, 1'700'000'000'000);
  EXPECT_EQ(held.alias, "Renamed");
}

TEST_F(NearbyDevicesTest, two_peers_at_one_address_leave_only_the_last) {
  run(RegisterDeviceAction{device("10.0.0.1", "A", "First")});
  run(RegisterDeviceAction{device("10.0.0.1", "B", "Second")});
  ASSERT_EQ(nearby->state()->devices.size(), 1u);
  EXPECT_EQ(nearby->state()->devices.at("10.0.0.1").fingerprint, "B");
}

// Each case resets the favourites to FAV and OTHER. FAV's alias changes only when its fingerprint
// is proven and the user has not named it. OTHER never changes, and the nearby list always shows
// the new name.
TEST_F(NearbyDevicesTest, a_favourite_takes_the_new_alias_only_when_the_peer_proves_its_identity) {
  struct Case {
    const char* name;
    bool customAlias;
    bool proven;
    const char* expectedAlias;
  };
  const Case cases[] = {
      {"proven, default name", false, true, "New name"},
      {"proven, named by the user", true, true, "Old name"},
      {"claimed only", false, false, "Old name"},
  };
  for (const auto& c : cases) {
    loop.callSync([&] {
      const auto existing = *favorites->state();
      // Removing favourites changes the favourites state, so the test iterates a copy.
      for (const auto& f : existing) favorites->dispatch(RemoveFavoriteAction{f.fingerprint});
      auto favorite = FavoriteDevice::fromValues("FAV", "10.0.0.9", 7826, "Old name");
      favorite.customAlias = c.customAlias;
      favorites->dispatch(AddFavoriteAction{favorite});
      favorites->dispatch(AddFavoriteAction{FavoriteDevice::fromValues("OTHER", "10.0.0.8", 7826, "Other")});
    });
    provenFingerprints = c.proven ? std::set<std::string>{"FAV"} : std::set<std::string>{};
    run(RegisterDeviceAction{device("10.0.0.9", "FAV", "New name")});
    const auto list = *favorites->state();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].alias, c.expectedAlias) << c.name;
    EXPECT_EQ(list[1].alias, "Other") << c.name;
    EXPECT_EQ(nearby->state()->devices.at("10.0.0.9").alias, "New name") << c.name;
  }
}

// Clearing empties the devices but leaves the running-address and favourite-scan marks as they
// were.
TEST_F(NearbyDevicesTest, clearing_the_devices_leaves_the_scan_marks) {
  run(RegisterDeviceAction{device("10.0.0.1", "A")});
  loop.callSync([&] {
    nearby->dispatch(SetRunningIpsAction{{"10.0.0.5"}});
    nearby->dispatch(SetRunningFavoriteScanAction{});
    nearby->dispatch(ClearFoundDevicesAction{});
  });
  const auto state = nearby->state();
  EXPECT_TRUE(state->devices.empty());
  EXPECT_EQ(state->runningIps, (std::set<std::string>{"10.0.0.5"}));
  EXPECT_TRUE(state->runningFavoriteScan);
}

// Every kind of scan throws while no worker exists, and no mark is left behind.
TEST_F(NearbyDevicesTest, scans_before_the_workers_are_up_fail_and_mark_nothing) {
  EXPECT_THROW(run(StartLegacyScan{7826, "10.0.0.5", false}), IsolateStateError);
  EXPECT_THROW(startFacade(StartSmartScan{}).get(), IsolateStateError);
  EXPECT_THROW(startFacade(StartLegacySubnetScan{{"10.0.0.5"}}).get(), IsolateStateError);
  EXPECT_THROW(run(StartFavoriteScan{{FavoriteDevice::fromValues("F", "10.0.0.9", 1, "F")}, false}),
               IsolateStateError);
  EXPECT_TRUE(nearby->state()->runningIps.empty());
  EXPECT_FALSE(nearby->state()->runningFavoriteScan);
}

TEST_F(NearbyDevicesTest, a_subnet_scan_registers_what_it_finds_and_clears_its_mark) {
  setupWorkers();
  network->addPeer("10.0.0.7", peerInfo("Seven", "FP7"));
  std::vector<bool> markSeen;
  auto subscription = loop.callSync([&] {
    return nearby->subscribe(
        [&](const auto& state) { markSeen.push_back(state->runningIps.count("10.0.0.5") > 0); });
  });
  run(StartLegacyScan{7826, "10.0.0.5", false});
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.7"}));
  EXPECT_TRUE(nearby->state()->runningIps.empty());
  ASSERT_FALSE(markSeen.empty());
  // The first published state has the mark set; after the scan ends it is gone.
  EXPECT_TRUE(markSeen.front());
  // The log names the found device with the TCP tag and its model.
  EXPECT_EQ(log.state()->at(0).log, "[DISCOVER/TCP] Seven (10.0.0.7, model: Linux)");
  loop.callSync([&] { subscription.reset(); });
}

TEST_F(NearbyDevicesTest, a_subnet_already_being_scanned_is_not_scanned_twice) {
  setupWorkers();
  loop.callSync([&] { nearby->dispatch(SetRunningIpsAction{{"10.0.0.5"}}); });
  run(StartLegacyScan{7826, "10.0.0.5", false});
  EXPECT_TRUE(network->probes().empty());
}

// The fallback scans only on the send tab, with a local address and nothing heard during the
// delay. It then sends 255 probes, all in the 10.0.0.x range of the first local address, none for
// 10.1.0.5.
TEST_F(NearbyDevicesTest, smart_scan_falls_back_to_the_subnet_only_while_nothing_was_found_on_the_send_tab) {
  setupWorkers();
  network->addPeer("10.0.0.7", peerInfo("Seven", "FP7"));
  struct Case {
    const char* name;
    HomeTab tab;
    std::vector<std::string> localIps;
    bool heardMeanwhile;
    bool scans;
  };
  const Case cases[] = {
      {"send tab, nothing found", HomeTab::send, {"10.0.0.5", "10.1.0.5"}, false, true},
      {"another tab", HomeTab::receive, {"10.0.0.5"}, false, false},
      {"no local address", HomeTab::send, {}, false, false},
      {"a device heard meanwhile", HomeTab::send, {"10.0.0.5"}, true, false},
  };
  for (const auto& c : cases) {
    loop.callSync([&] { nearby->dispatch(ClearFoundDevicesAction{}); });
    tab = c.tab;
    localIps = c.localIps;
    const auto before = network->probes().size();
    // The sweep of stale devices sleeps on the clock too, once a device was listed.
    const auto sweeping = loop.callSync([&] { return clock.sleepers(); });
    auto scan = startFacade(StartSmartScan{});
    // The favourite probe is over and the fallback waits on the clock; until its delay has passed,
    // whatever is heard counts and nothing of the subnet is probed.
    ASSERT_TRUE(waitUntil([&] { return clock.sleepers() == sweeping + 1; })) << c.name;
    // A device registered during the wait counts as found and cancels the subnet fallback.
    if (c.heardMeanwhile) run(RegisterDeviceAction{device("10.9.9.9", "X")});
    const auto waiting = loop.callSync([&] { return clock.sleepers(); });
    // One millisecond short of the delay, the fallback is still waiting and has sent no probe.
    clock.advance(std::chrono::milliseconds(fallbackDelayMillis - 1));
    EXPECT_EQ(clock.sleepers(), waiting) << c.name << ": the fallback did not wait its delay";
    EXPECT_EQ(network->probes().size(), before) << c.name;
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(scan.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.name;
    scan.get();
    const auto probes = network->probes();
    EXPECT_EQ(probes.size() - before, c.scans ? 255u : 0u) << c.name;
    for (std::size_t i = before; i < probes.size(); ++i) {
      EXPECT_TRUE(probes[i].url.starts_with("https://10.0.0.")) << c.name << " " << probes[i].url;
    }
  }
}

TEST_F(NearbyDevicesTest, the_multicast_listener_registers_what_the_worker_hears) {
  setupWorkers();
  // The listener never ends while the workers live; run it in the background. Dispatching subscribes
  // to the worker at once: once this returns, nothing the worker hears can pass unseen. (The worker's
  // socket may be open well before, so waiting for it alone would let a datagram slip by.)
  loop.callSync([&] {
    boost::asio::co_spawn(loop.context(), nearby->dispatch(StartMulticastListener{}), boost::asio::detached);
  });
  // The test waits until the fake bus has a socket on 7826 before injecting.
  ASSERT_TRUE(waitUntil([&] { return bus->listening(7826); }));
  bus->inject(7826, "10.0.0.9",
              R"({"id":"p","alias":"Heard","fingerprint":"HEARD","port":7826,"announcement":false})");
  ASSERT_TRUE(waitUntil(
      [&] { return loop.callSync([&] { return nearby->state()->devices.contains("10.0.0.9"); }); }));
  ASSERT_TRUE(waitUntil([&] { return loop.callSync([&] { return !log.state()->empty(); }); }));
  // The announcement had no deviceModel, so the model is logged as null, with the UDP tag.
  EXPECT_EQ(loop.callSync([&] { return log.state()->back().log; }),
            "[DISCOVER/UDP] Heard (10.0.0.9, model: null)");
}

// Registers `count` devices at addresses 10.<i>.x.y, in one turn of the loop each, as a flood would.
void flood(CoreLoop& loop, NearbyDevicesService& nearby, int count) {
  runOn<bool>(loop, [&]() -> boost::asio::awaitable<bool> {
    for (int i = 0; i < count; ++i) {
      const std::string ip = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250);
      KESTROW_AWAIT(nearby.dispatch(RegisterDeviceAction{device(ip, "FLOOD" + std::to_string(i), "Flood")}));
    }
    co_return true;
  });
}

TEST_F(NearbyDevicesTest, a_real_device_announcing_after_a_flood_is_listed_without_a_rescan) {
  flood(loop, *nearby, static_cast<int>(NearbyDevicesService::maxDevices) + 500);
  run(RegisterDeviceAction{device("10.0.0.7", "REAL", "Real")});
  loop.callSync([&] {
    const auto& devices = nearby->state()->devices;
    EXPECT_EQ(devices.size(), NearbyDevicesService::maxDevices);
    EXPECT_TRUE(devices.contains("10.0.0.7"));
    // The flood's oldest entries made room, its newest are there.
    EXPECT_FALSE(devices.contains("10.1.0.0"));
    EXPECT_TRUE(devices.contains("10.1.6.23"));
  });
}

// Datagrams can carry any source address; a TCP answer cannot. A flood of announcements makes room
// among the devices it knows only by datagram, and leaves the one that registered over TCP.
TEST_F(NearbyDevicesTest, a_multicast_flood_does_not_push_out_a_device_that_registered) {
  setupWorkers();
  loop.callSync([&] {
    boost::asio::co_spawn(loop.context(), nearby->dispatch(StartMulticastListener{}), boost::asio::detached);
  });
  ASSERT_TRUE(waitUntil([&] { return bus->listening(7826); }));
  run(RegisterDeviceAction{device("10.0.0.7", "REAL", "Real")});
  // The flood's addresses follow the same scheme as flood().
  const int count = static_cast<int>(NearbyDevicesService::maxDevices) + 100;
  for (int i = 0; i < count; ++i) {
    const std::string ip = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250);
    bus->inject(7826, ip,
                R"({"id":"f)" + std::to_string(i) + R"(","alias":"Flood","fingerprint":"F)" +
                    std::to_string(i) + R"(","port":7826,"announcement":false})");
  }
  const std::string last = "10.1.4.123";  // the flood's last address (1123)
  // The wait is on the last address injected, with a long time-out for the whole flood to pass
  // through the worker.
  ASSERT_TRUE(
      waitUntil([&] { return loop.callSync([&] { return nearby->state()->devices.contains(last); }); },
                std::chrono::seconds(30)));
  loop.callSync([&] {
    EXPECT_EQ(nearby->state()->devices.size(), NearbyDevicesService::maxDevices);
    EXPECT_TRUE(nearby->state()->devices.contains("10.0.0.7"));
  });
}

TEST_F(NearbyDevicesTest, devices_that_stop_announcing_leave_the_list) {
  run(RegisterDeviceAction{device("10.0.0.1", "A", "Gone")});
  run(RegisterDeviceAction{device("10.0.0.2", "B", "Still here")});
  // B is refreshed at half the time-out, so only A goes stale first.
  clock.advance(NearbyDevicesService::staleAfter / 2);
  run(RegisterDeviceAction{device("10.0.0.2", "B", "Still here")});
  // Not yet stale: a device is kept for the whole time-out.
  clock.advance(NearbyDevicesService::staleAfter / 2 - std::chrono::minutes(1));
  // The empty callSync lets pending loop work run before the list is read.
  loop.callSync([] {});
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  clock.advance(std::chrono::minutes(1));
  // The sweep comes within its period; time moves on while the test waits for it.
  auto passes = [&](auto done) {
    return waitUntil([&] {
      clock.advance(std::chrono::seconds(1));
      return done();
    });
  };
  ASSERT_TRUE(passes([&] { return addresses() == std::vector<std::string>{"10.0.0.2"}; }))
      << addresses().size();
  // After another full time-out without refreshes, B goes as well.
  clock.advance(NearbyDevicesService::staleAfter);
  ASSERT_TRUE(passes([&] { return addresses().empty(); }));

  // After a flood that stopped, the list empties by itself and takes new devices again.
  flood(loop, *nearby, 1500);
  clock.advance(NearbyDevicesService::staleAfter);
  ASSERT_TRUE(passes([&] { return addresses().empty(); }));
  run(RegisterDeviceAction{device("10.0.0.7", "REAL", "Real")});
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.7"}));
}

TEST(DiscoveryLoggerTest, keeps_the_first_200_lines_of_a_run) {
  FakeClock clock;
  DiscoveryLogger logger(clock);
  for (int i = 0; i < 250; ++i) logger.addLog("line " + std::to_string(i));
  ASSERT_EQ(logger.state()->size(), 200u);
  EXPECT_EQ(logger.state()->back().log, "line 199");
}

}  // namespace
}  // namespace kestrow::testing
