#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/model/network_state.h"
#include "core/net/discovery/network_interfaces.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// What the local-address controller (the chosen address, the re-probe of known devices after it
// changes) is told on every read.
class LocalIpListener {
 public:
  virtual ~LocalIpListener() = default;
  virtual void updateWifiIp(const std::string& wifiIp) = 0;
  virtual void updateCurrentIp(const std::vector<std::string>& localIps) = 0;
};

// The own IPv4 addresses, best first. Read at once on init, again on every tick of a periodic
// timer and whenever asked (fetch). Lives on the core loop.
class LocalIpService : public Notifier<NetworkState> {
 public:
  static constexpr std::chrono::seconds defaultRefreshPeriod{10};

  LocalIpService(boost::asio::any_io_executor executor, std::shared_ptr<NetworkInterfaceReader> reader,
                 std::chrono::milliseconds refreshPeriod = defaultRefreshPeriod);
  ~LocalIpService() override;

  void setListener(std::shared_ptr<LocalIpListener> listener) { _listener = std::move(listener); }

  // (Re)starts the refresh: the timer of an earlier init is replaced, never added to, and the
  // addresses are read once right away (posted, not inside the call).
  void init();
  // Reads the addresses and publishes them (a read that finds the same list as before, once
  // initialised, publishes nothing). A failure of the listener keeps the previous state.
  void fetch();
  // The ranked addresses; a failure to list the interfaces gives none.
  std::vector<std::string> getIp();

 private:
  void schedule(std::uint64_t generation);

  boost::asio::any_io_executor _executor;
  std::shared_ptr<NetworkInterfaceReader> _reader;
  std::chrono::milliseconds _period;
  std::shared_ptr<LocalIpListener> _listener;
  struct Timer;
  std::unique_ptr<Timer> _timer;
  std::uint64_t _generation = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrow
