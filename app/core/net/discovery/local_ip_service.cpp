/*
 * Reads the system's interfaces, ranks the own addresses, informs the listener, and publishes a
 * NetworkState when the list changes. init raises a generation counter and restarts the periodic
 * timer. Each tick re-reads the addresses and re-arms under the same generation, so the ticks of
 * an earlier init stop. The shared alive flag, cleared in the destructor, keeps posted and pending
 * callbacks from touching a destroyed service.
 */
#include "core/net/discovery/local_ip_service.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/runtime/logger.h"

namespace kestrow {

namespace {

const Logger& log() {
  return Logger::named("NetworkInfo");
}

std::string listText(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i];
  return out + "]";
}

}  // namespace

struct LocalIpService::Timer {
  explicit Timer(boost::asio::any_io_executor executor) : timer(std::move(executor)) {}
  boost::asio::steady_timer timer;
};

LocalIpService::LocalIpService(boost::asio::any_io_executor executor,
                               std::shared_ptr<NetworkInterfaceReader> reader,
                               std::chrono::milliseconds refreshPeriod)
    : _executor(executor),
      _reader(std::move(reader)),
      _period(refreshPeriod),
      _timer(std::make_unique<Timer>(executor)) {}

LocalIpService::~LocalIpService() {
  *_alive = false;
  // Cancelling makes a pending wait complete with an error, and the cleared flag stops it anyway.
  _timer->timer.cancel();
}

void LocalIpService::init() {
  // After init is called twice, the first chain holds generation 1 and the counter is 2, so a tick
  // of the first chain that was already queued still stops at the check below.
  const auto generation = ++_generation;
  _timer->timer.cancel();
  schedule(generation);
  boost::asio::post(_executor, [this, alive = _alive] {
    // Captures the flag by value, so the callback can test it after the service is gone.
    if (*alive) fetch();
  });
}

void LocalIpService::schedule(std::uint64_t generation) {
  _timer->timer.expires_after(_period);
  _timer->timer.async_wait([this, generation, alive = _alive](const boost::system::error_code& ec) {
    // Stops on cancellation, on a destroyed service, or on a superseded generation; otherwise it
    // reads and re-arms.
    if (ec || !*alive || generation != _generation) return;
    fetch();
    schedule(generation);
  });
}

std::vector<std::string> LocalIpService::getIp() {
  std::vector<NetworkInterfaceInfo> interfaces;
  try {
    // A failure leaves the list empty, so the Wi-Fi address and the ranking below come from no
    // interfaces.
    interfaces = _reader->list();
  } catch (const std::exception& e) {
    log().info(std::string("Could not read the system's network interfaces: ") + e.what());
  }
  const auto wifi = wifiAddress(interfaces);
  log().fine("wifiIP: " + wifi.value_or("null"));
  // No Wi-Fi address is passed to the listener as an empty string.
  if (_listener) _listener->updateWifiIp(wifi.value_or(""));
  auto ranked = chooseLocalAddresses(interfaces);
  log().fine("Network state: " + listText(ranked));
  return ranked;
}

void LocalIpService::fetch() {
  auto ips = getIp();
  try {
    if (_listener) _listener->updateCurrentIp(ips);
  } catch (const std::exception& e) {
    log().warning("Updating the chosen local address failed", e.what());
    // The state is left untouched when the listener throws.
    return;
  }
  // Skipped only when the state is initialized and holds the same list; the state set below is
  // always initialized.
  if (state()->initialized && state()->localIps == ips) return;
  log().info("Network state: " + listText(ips));
  setState(NetworkState{std::move(ips), true});
}

}  // namespace kestrow
