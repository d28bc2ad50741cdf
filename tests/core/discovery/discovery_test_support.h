/*
 * Shared helpers for the discovery tests. collect drains a device stream on a CoreLoop, and
 * testInterface and testSyncState build the inputs the services read. FakePeerNetwork stands in
 * for the HTTP client and records every probe, post and client built. LogCapture gathers log
 * lines, and englishTexts supplies the shipped English translations. Tests fill and read the fakes
 * from their own thread while coroutines on the loop call them, so each fake keeps its state under
 * a mutex.
 */
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/model/device.h"
#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/discovery_environment.h"
#include "core/net/discovery/sync_state.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/run_on.h"
#include "support/shipped_tables.h"
#include "support/wait.h"

namespace kestrow::testing {

using namespace std::chrono_literals;

// Drains a stream on the loop into a vector.
inline std::vector<Device> collect(CoreLoop& loop, AsyncStreamPtr<Device> stream,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(20'000)) {
  // Runs on the loop until next() yields nothing, which means the stream closed. The limit, 20 s
  // by default, bounds the wait through runOn.
  return runOn<std::vector<Device>>(
      loop,
      [stream]() -> boost::asio::awaitable<std::vector<Device>> {
        std::vector<Device> out;
        while (auto device = co_await stream->next()) out.push_back(*device);
        co_return out;
      },
      limit);
}

// An interface that is up with a single IPv4 address.
inline NetworkInterfaceInfo testInterface(std::string name, std::string address) {
  NetworkInterfaceInfo iface;
  iface.name = std::move(name);
  iface.up = true;
  iface.ipv4 = {std::move(address)};
  return iface;
}

// The own device uses http, port 7826 and fingerprint OWNFINGERPRINT. The scan test expects that
// fingerprint in each probe's query.
inline SyncState testSyncState(std::string fingerprint = "OWNFINGERPRINT", std::int64_t port = 7826) {
  SyncState state;
  state.uuid = "own-uuid";
  state.securityContext.certificateHash = std::move(fingerprint);
  state.deviceInfo = DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
  state.alias = "Own Alias";
  state.port = port;
  state.protocol = ProtocolType::http;
  state.multicastGroup = "224.0.0.131";
  state.discoveryTimeout = 500;
  state.serverRunning = true;
  return state;
}

// A pretend network of peers for the workers' HTTP client. Thread-safe: the workers probe it from
// their threads while the test inspects it.
class FakePeerNetwork : public std::enable_shared_from_this<FakePeerNetwork> {
 public:
  struct Probe {
    std::string url;
    std::vector<std::pair<std::string, std::string>> query;
  };
  struct Post {
    std::string url;
    std::string body;
  };

  // The info answer of a peer at `ip` (any port).
  void addPeer(const std::string& ip, Json info) {
    std::lock_guard lock(_mutex);
    _peers[ip] = std::move(info);
  }
  void setRegisterStatus(int status) {
    std::lock_guard lock(_mutex);
    _registerStatus = status;
  }

  std::vector<Probe> probes() const {
    std::lock_guard lock(_mutex);
    return _probes;
  }
  std::vector<Post> posts() const {
    std::lock_guard lock(_mutex);
    return _posts;
  }
  int maxInFlight() const {
    std::lock_guard lock(_mutex);
    return _maxInFlight;
  }
  // One pair of certificate hash and timeout in milliseconds per client the factory built.
  std::vector<std::pair<std::string, std::int64_t>> clientsBuilt() const {
    std::lock_guard lock(_mutex);
    return _clients;
  }

  DiscoveryClientFactory factory();

  boost::asio::awaitable<DiscoveryResponse> get(std::string url,
                                                std::vector<std::pair<std::string, std::string>> query);
  boost::asio::awaitable<DiscoveryResponse> post(std::string url, std::string body);

 private:
  // One mutex guards every field below; it is mutable so the const readers can lock it.
  mutable std::mutex _mutex;
  std::map<std::string, Json> _peers;
  std::vector<Probe> _probes;
  std::vector<Post> _posts;
  std::vector<std::pair<std::string, std::int64_t>> _clients;
  // Counts get calls between their start and their end; _maxInFlight holds its peak.
  int _inFlight = 0;
  int _maxInFlight = 0;
  int _registerStatus = 400;
};

Json peerInfo(const std::string& alias, const std::string& fingerprint, const std::string& id = "peer-id");

// Collects log lines of the given logger names while alive.
class LogCapture {
 public:
  explicit LogCapture(std::set<std::string> names);
  ~LogCapture();
  std::vector<LogRecord> records() const;
  std::vector<std::string> messages() const;
  bool contains(const std::string& fragment) const;

 private:
  std::set<std::string> _names;
  mutable std::mutex _mutex;
  std::vector<LogRecord> _records;
  // The handle from LogRoot::addSink, handed back to removeSink in the destructor.
  int _sink = -1;
};

// The shipped English texts, as the routes read them.
inline std::shared_ptr<const Translations> englishTexts() {
  // Built once, on the first call, with an empty list of platform locales.
  static const LocaleSettings settings(i18ntest::shippedTables(),
                                       [] { return std::vector<PlatformLocale>{}; });
  return settings.translations(AppLocale::en);
}

}  // namespace kestrow::testing
