// A flood of announced devices against the real program with its send tab open.
//
// Two real Kestrow programs run in two network namespaces joined by one cable (the acceptance tests'
// harness). Alice opens her send tab and sees Bob; then a host in Bob's namespace announces DEVICES
// devices that do not exist, each from an address of its own, at RATE a second (16 KB aliases unless
// --alias-bytes says otherwise). Printed, one line per figure:
//   - Alice's resident memory before the flood, its peak during it and 10 s after it ended,
//   - how many tiles her send tab shows then (the datagrams her socket kept, at most the list's cap),
//   - how long her window thread was busy (CPU seconds) from the flood's start until 3 s (--settle-seconds)
//   after it,
//     and the wall time of that,
//   - how long a click on the send tab's menu took to open it, in the middle of the flood,
//   - the size of her log file afterwards.
// Run it as root in a loopback-only namespace: bench/discovery/run_device_flood.sh.
//
// Measured on the shared 8-core build machine, check build (clang -O0; the release build could not be
// finished there in time), Alice's figures:
//   1,500 devices, 16 KB aliases, 100/s: 833 tiles listed (the rest lost in the socket's buffer),
//     RSS 106 MB before, 152 MB peak, 152 MB 10 s after (the tiles are still listed); window thread
//     busy 2.74 s of 18.05 s; a click opened the menu in 629 ms in the middle of the flood.
//   1,500 devices, 16 KB aliases, 2,000/s: 349 tiles, RSS 106 / 125 / 125 MB, window thread 1.17 s of
//     9.66 s, click answered in 192 ms.
//   The log file stayed at 13 KB in every run (its start-up lines kept).

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "kestrow_window.h"
#include "support/announcement_flood.h"
#include "support/namespace_pair.h"
#include "support/process_stats.h"

namespace {

using namespace kestrow;
using namespace kestrow::acceptance;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

struct Options {
  int devices = 1500;
  int rate = 2000;
  std::size_t aliasBytes = 16 * 1024;
  int settleSeconds = 3;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--devices") {
      options.devices = std::stoi(value);
    } else if (flag == "--rate") {
      options.rate = std::stoi(value);
    } else if (flag == "--settle-seconds") {
      options.settleSeconds = std::stoi(value);
    } else if (flag == "--alias-bytes") {
      options.aliasBytes = std::stoul(value);
    } else {
      throw std::invalid_argument("unknown flag " + flag);
    }
  }
  return options;
}

int run(const Options& options) {
  testing::NamespacePair cable("f", "198.18.9.1", "198.18.9.2");
  if (!cable.ok) throw std::runtime_error("the two namespaces could not be made (run it as root)");
  const testing::AnnouncementFlood::Options flood{.netns = cable.b,
                                                  .interfaceAddress = "198.18.9.2",
                                                  .devices = options.devices,
                                                  .perSecond = options.rate,
                                                  .aliasBytes = options.aliasBytes};
  if (!testing::AnnouncementFlood::acceptFrom(cable.a) || !testing::AnnouncementFlood::prepare(flood))
    throw std::runtime_error("the flooding host could not be set up");
  KestrowWindow bob({.name = "Bob", .netns = cable.b});
  KestrowWindow alice({.name = "Alice", .netns = cable.a});
  alice.start();
  bob.start();
  alice.click("railItem1");
  if (!alice.waitFor("deviceTile0/deviceName", "Bob", 60s)) throw std::runtime_error("Alice never saw Bob");
  alice.settle();
  std::this_thread::sleep_for(2s);

  const double before = kestrow::testing::residentMiB(alice.pid());
  double peak = before;
  const double guiBefore = kestrow::testing::cpuSeconds(alice.pid(), false);
  const double processBefore = kestrow::testing::cpuSeconds(alice.pid(), true);
  const auto start = SteadyClock::now();
  int sent = 0;
  std::thread flooding([&] { sent = testing::AnnouncementFlood::send(flood); });
  std::atomic<bool> sampling = true;
  std::thread sampler([&] {
    while (sampling) {
      peak = std::max(peak, kestrow::testing::residentMiB(alice.pid()));
      std::this_thread::sleep_for(20ms);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(options.devices * 500 / std::max(options.rate, 1)));
  const auto clicked = SteadyClock::now();
  alice.click("moreButton");
  const bool opened = alice.waitFor("qrCodeItem", "", 60s);
  const double clickMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - clicked).count();
  alice.key("Escape");
  flooding.join();
  // The window thread's time until the tiles are in: the flood, then a few seconds for what it left
  // queued. Nothing polls the window meanwhile (each look at it walks the tiles).
  std::this_thread::sleep_for(std::chrono::seconds(options.settleSeconds));
  const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
  const double guiBusy = kestrow::testing::cpuSeconds(alice.pid(), false) - guiBefore;
  const double processBusy = kestrow::testing::cpuSeconds(alice.pid(), true) - processBefore;
  // How many tiles there are (as many devices as the receive buffer let through, at most the cap).
  int low = 0, high = 4096;
  while (low + 1 < high) {
    const int middle = (low + high) / 2;
    (alice.find(fmt::format("deviceTile{}", middle)).found ? low : high) = middle;
  }
  const int tiles = low + 1;
  std::this_thread::sleep_for(7s);
  sampling = false;
  sampler.join();
  const double after = kestrow::testing::residentMiB(alice.pid());

  fmt::print("device_flood_devices_sent: {} of {} at {}/s, alias {} bytes\n", sent, options.devices,
             options.rate, options.aliasBytes);
  fmt::print("device_flood_rss_mb: before {:.0f}, peak {:.0f}, 10 s after {:.0f}\n", before, peak, after);
  fmt::print("device_flood_tiles: {}\n", tiles);
  fmt::print(
      "device_flood_window_thread_busy_s: {:.2f} of {:.2f} s from the flood's start; whole process {:.2f}\n",
      guiBusy, took, processBusy);
  fmt::print("device_flood_click_to_menu_ms: {:.0f}{}\n", clickMs, opened ? "" : " (NOT OPENED)");
  fmt::print("device_flood_bob_first: {}\n", alice.text("deviceTile0/deviceName") == "Bob" ? "yes" : "NO");
  fmt::print("device_flood_log_file_kb: {:.0f}\n", static_cast<double>(fs::file_size(alice.log())) / 1024.0);
  return opened ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "device_flood_bench: " << e.what() << '\n';
    return 2;
  }
}
