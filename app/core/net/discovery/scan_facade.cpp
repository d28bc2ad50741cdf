/*
 * Runs the application's scan actions on top of NearbyDevicesService. Both dispatch overloads
 * start the multicast announcement immediately and then return a coroutine. The legacy scan runs
 * one subnet scan per address concurrently. The smart scan probes favourites, waits the fallback
 * delay, and falls back to a subnet scan of the first address only when nothing was found and the
 * send tab is showing.
 */
#include "core/net/discovery/scan_facade.h"

#include <boost/asio/this_coro.hpp>

#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/spawn.h"
#include "core/runtime/clock_timer.h"

namespace kestrow {

// Not a coroutine: the settings read and the multicast dispatch happen in this call, so a
// missing-workers error surfaces before any scan starts.
boost::asio::awaitable<void> ScanFacade::dispatch(StartLegacySubnetScan action) {
  const SettingsState settings = _sources.settings();
  _nearby.dispatch(StartMulticastScan{});  // throws before anything is marked when there are no workers
  return runLegacySubnetScan(std::move(action.localIps), settings.port, settings.https);
}

boost::asio::awaitable<void> ScanFacade::runLegacySubnetScan(std::vector<std::string> localIps,
                                                             std::int64_t port, bool https) {
  // Every scan runs side by side; this waits until all of them have ended.
  auto executor = co_await boost::asio::this_coro::executor;
  auto finished = std::make_shared<AsyncStream<int>>(executor);
  std::size_t started = 0;
  for (const auto& ip : localIps) {
    // The awaitable is move-only but the body must fit a copyable std::function; sharing it
    // through a pointer makes the lambda copyable.
    auto scan =
        std::make_shared<boost::asio::awaitable<void>>(_nearby.dispatch(StartLegacyScan{port, ip, https}));
    ++started;
    spawnDetached(
        executor,
        [scan, finished]() -> boost::asio::awaitable<void> {
          try {
            co_await std::move(*scan);
          } catch (...) {
            // Counts the scan as finished before rethrowing, so the wait below still ends;
            // spawnDetached then logs the error.
            finished->add(0);
            throw;
          }
          finished->add(0);
        },
        "StartLegacySubnetScan");
  }
  // Waits for one completion per started scan: with three addresses it takes three values; with
  // none it returns at once.
  for (std::size_t i = 0; i < started; ++i) co_await finished->next();
}

boost::asio::awaitable<void> ScanFacade::dispatch(StartSmartScan) {
  _nearby.dispatch(StartMulticastScan{});
  return runSmartScan(_sources.favorites(), _sources.settings().https);
}

boost::asio::awaitable<void> ScanFacade::runSmartScan(std::vector<FavoriteDevice> favorites, bool https) {
  auto favoriteScan = _nearby.dispatch(StartFavoriteScan{std::move(favorites), https});
  co_await std::move(favoriteScan);
  auto fallbackWait = sleepFor(_clock, std::chrono::milliseconds(_fallbackDelayMillis));
  co_await std::move(fallbackWait);
  // Reads the device list only after the delay, so answers to the announcement and the favourite
  // probe both count.
  if (!_nearby.state()->devices.empty() || !_sources.sendTabShown()) co_return;
  const NetworkState network = _sources.network();
  if (network.localIps.empty()) co_return;
  // Goes through the public dispatch, so the fallback sends another multicast announcement and
  // uses the settings' current port and scheme.
  auto subnetScan = dispatch(StartLegacySubnetScan{{network.localIps.front()}});
  co_await std::move(subnetScan);
}

}  // namespace kestrow
