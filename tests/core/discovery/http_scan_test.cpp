/*
 * Tests the HTTP side of discovery against FakePeerNetwork. It covers subnetAddresses, subnet and
 * favourite scans of HttpScanDiscovery, single probes of HttpTargetDiscovery with their error
 * reports, and TaskRunner's concurrency and closing. Fixture tests build an IsolateContainer on a
 * running CoreLoop with the fake client factory and the own state from testSyncState. Streams are
 * requested on the loop with callSync and drained with collect.
 */
#include <gtest/gtest.h>

#include "core/net/discovery/http_scan_discovery_service.h"
#include "core/net/discovery/http_target_discovery_service.h"
#include "core/net/discovery/isolate_container.h"
#include "core/net/discovery/task_runner.h"
#include "discovery_test_support.h"

namespace kestrow::testing {
namespace {

class HttpScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.start();
    DiscoveryEnvironment environment;
    environment.clientFactory = network->factory();
    container =
        std::make_unique<IsolateContainer>(loop.context().get_executor(), environment, testSyncState());
  }
  void TearDown() override {
    // The loop stops before the container is reset, so the container is destroyed only after the
    // loop no longer runs.
    loop.stop();
    container.reset();
  }

  CoreLoop loop;
  // Must be a shared_ptr because factory() uses shared_from_this.
  std::shared_ptr<FakePeerNetwork> network = std::make_shared<FakePeerNetwork>();
  std::unique_ptr<IsolateContainer> container;
};

TEST(SubnetAddressesTest, the_scan_covers_the_own_slash_24_except_the_own_address) {
  // A /24 has 256 addresses; leaving out the own .20 gives 255, from .0 through .255.
  const auto addresses = subnetAddresses("192.168.1.20");
  ASSERT_EQ(addresses.size(), 255u);
  EXPECT_EQ(addresses.front(), "192.168.1.0");
  EXPECT_EQ(addresses.back(), "192.168.1.255");
  EXPECT_EQ(std::count(addresses.begin(), addresses.end(), "192.168.1.20"), 0);
  for (const auto& address : addresses) EXPECT_TRUE(address.starts_with("192.168.1.")) << address;
}

TEST(SubnetAddressesTest, texts_that_are_not_addresses_give_nothing_to_probe) {
  // Empty, incomplete and IPv6 texts each give an empty list.
  EXPECT_TRUE(subnetAddresses("").empty());
  EXPECT_TRUE(subnetAddresses("10.0").empty());
  EXPECT_TRUE(subnetAddresses("fe80::1").empty());
}

TEST_F(HttpScanTest, a_subnet_scan_probes_255_addresses_at_most_50_at_once_with_the_own_fingerprint) {
  network->addPeer("192.168.1.7", peerInfo("Seven", "FP7"));
  network->addPeer("192.168.1.200", peerInfo("Two hundred", "FP200"));
  // Only .7 and .200 answer and every other address is refused, so the stream closes with two
  // devices after 255 probes.
  const auto devices = collect(loop, loop.callSync([&] {
    return container->httpScanDiscovery().getStream("192.168.1.20", 7826, false);
  }));
  ASSERT_EQ(devices.size(), 2u);
  const auto probes = network->probes();
  EXPECT_EQ(probes.size(), 255u);
  // The peak can reach maxProbesInFlight exactly because each fake probe yields twice before it
  // finishes, letting the scan fill every slot.
  EXPECT_EQ(network->maxInFlight(), maxProbesInFlight);
  for (const auto& probe : probes) {
    EXPECT_TRUE(probe.url.starts_with("http://192.168.1.")) << probe.url;
    // The http scheme follows from the false https argument, the port from getStream, and the
    // query from testSyncState's fingerprint.
    EXPECT_TRUE(probe.url.ends_with(":7826/api/Zephrin/v1/info")) << probe.url;
    EXPECT_EQ(probe.query,
              (std::vector<std::pair<std::string, std::string>>{{"fingerprint", "OWNFINGERPRINT"}}));
  }
}

TEST_F(HttpScanTest, a_favourite_scan_probes_each_pair_once_and_then_ends) {
  network->addPeer("10.1.1.1", peerInfo("One", "FP1"));
  const auto devices = collect(loop, loop.callSync([&] {
    // Three ip and port pairs, of which only the first answers. The true https argument gives the
    // https scheme seen in the third probe's URL.
    return container->httpScanDiscovery().getFavoriteStream(
        {{"10.1.1.1", 7000}, {"10.2.2.2", 7001}, {"10.3.3.3", 7002}}, true);
  }));
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].port, 7000);
  EXPECT_TRUE(devices[0].https);
  const auto probes = network->probes();
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[2].url, "https://10.3.3.3:7002/api/Zephrin/v1/info");
}

TEST_F(HttpScanTest, a_second_scan_of_the_same_address_ends_the_first_early_and_probes_everything_again) {
  // Both streams for the same address are requested within one loop step.
  auto [first, second] = loop.callSync([&] {
    auto& service = container->httpScanDiscovery();
    auto a = service.getStream("10.9.9.1", 80, false);
    auto b = service.getStream("10.9.9.1", 80, false);
    return std::pair(a, b);
  });
  collect(loop, first);
  collect(loop, second);
  // Both streams close, so each collect returns, and the total is 2 × 255 = 510 probes.
  EXPECT_EQ(network->probes().size(), 2u * 255u);
}

TEST_F(HttpScanTest, a_target_probe_reports_each_failure_with_its_url_and_answers_none) {
  network->addPeer("10.0.0.2", Json::array({1, 2}));  // answers, but not with a device
  std::vector<std::string> errors;
  auto result = runOn<std::vector<bool>>(loop, [&]() -> boost::asio::awaitable<std::vector<bool>> {
    const auto service = container->httpTargetDiscovery();
    // Each failed probe reaches the printer as its URL and error text.
    auto printer = [&](const std::string& url, const std::string& error) {
      errors.push_back(url + " | " + error);
    };
    // Both probes are started before either is awaited.
    auto refused = service.discover("10.0.0.1", 80, false, printer);
    auto notADevice = service.discover("10.0.0.2", 80, false, printer);
    std::vector<bool> found;
    found.push_back((co_await std::move(refused)).has_value());
    found.push_back((co_await std::move(notADevice)).has_value());
    co_return found;
  });
  EXPECT_EQ(result, (std::vector<bool>{false, false}));
  ASSERT_EQ(errors.size(), 2u);
  // "Connection refused" is the text FakePeerNetwork::get throws for a host it does not know.
  EXPECT_EQ(errors[0], "http://10.0.0.1:80/api/Zephrin/v1/info | Connection refused");
  // Only the URL part is fixed here; the error text for an answer that is not a device is left
  // open.
  EXPECT_TRUE(errors[1].starts_with("http://10.0.0.2:80/api/Zephrin/v1/info | ")) << errors[1];
}

TEST_F(HttpScanTest, a_peer_is_found_with_the_probed_address_and_version_fallback) {
  Json info = peerInfo("Old", "FPOLD");
  // Without "version" the device gets "1.0". The ip and port come from the probe, not from the
  // answer.
  info.erase("version");
  network->addPeer("10.0.0.3", info);
  auto device = runOn<std::optional<Device>>(loop, [&]() -> boost::asio::awaitable<std::optional<Device>> {
    const auto service = container->httpTargetDiscovery();
    auto probe = service.discover("10.0.0.3", 9000, true);
    co_return co_await std::move(probe);
  });
  ASSERT_TRUE(device);
  EXPECT_EQ(device->ip, "10.0.0.3");
  EXPECT_EQ(device->version, "1.0");
  EXPECT_EQ(device->port, 9000);
  EXPECT_TRUE(device->https);
}

// A task that finishes when the test lets it, so the runner's bookkeeping can be watched step by step.
struct Gate {
  // The stream starts empty, so each next() waits until the test adds an item.
  explicit Gate(boost::asio::any_io_executor executor)
      : stream(std::make_shared<AsyncStream<int>>(executor)) {}
  AsyncStreamPtr<int> stream;
};

TEST(TaskRunnerTest, runs_at_most_the_concurrency_and_closes_after_the_last_task) {
  CoreLoop loop;
  loop.start();
  auto gate = loop.callSync([&] { return std::make_shared<Gate>(loop.context().get_executor()); });
  int started = 0;
  std::vector<TaskRunner<int>::TaskFn> tasks;
  for (int i = 0; i < 5; ++i) {
    // Each task counts its start, then waits for one gate item. The shared counter is only touched
    // on the loop.
    tasks.push_back([&, gate, i]() -> boost::asio::awaitable<int> {
      ++started;
      co_await gate->stream->next();
      co_return i;
    });
  }
  // Concurrency 2 over five tasks.
  auto runner =
      loop.callSync([&] { return TaskRunner<int>::create(loop.context().get_executor(), 2, tasks); });
  // Two empty round trips let the runners start; with concurrency 2, exactly two tasks must have
  // begun.
  loop.callSync([] {});  // let the runners start
  loop.callSync([] {});
  EXPECT_EQ(loop.callSync([&] { return started; }), 2);
  loop.callSync([&] {
    // Five items release every task: the two waiting and the three not yet started.
    for (int i = 0; i < 5; ++i) gate->stream->add(i);
  });
  auto values = runOn<std::vector<int>>(loop, [&]() -> boost::asio::awaitable<std::vector<int>> {
    std::vector<int> out;
    while (auto value = co_await runner->stream()->next()) out.push_back(*value);
    co_return out;
  });
  EXPECT_EQ(values.size(), 5u);
  // The stream closed after the fifth value and no runner is left.
  EXPECT_EQ(loop.callSync([&] { return runner->runnerCount(); }), 0);
  loop.stop();
}

TEST(TaskRunnerTest, a_runner_without_tasks_keeps_its_stream_open) {
  CoreLoop loop;
  loop.start();
  // With no tasks the stream stays open, so draining it would wait forever; the test only checks
  // closed().
  auto runner = loop.callSync([&] { return TaskRunner<int>::create(loop.context().get_executor(), 50, {}); });
  loop.callSync([] {});
  EXPECT_FALSE(loop.callSync([&] { return runner->stream()->closed(); }));
  loop.stop();
}

}  // namespace
}  // namespace kestrow::testing
