/*
 * FakePeerNetwork hands out FakeClients through factory(), and each client forwards its GET and
 * POST to the shared network. The network records each call, looks up the host's canned answer and
 * tracks how many probes are in flight. peerInfo builds an info answer for a peer. LogCapture
 * registers a LogRoot sink for its lifetime and keeps the records of the chosen logger names under
 * a mutex.
 */
#include "discovery_test_support.h"

#include <boost/asio/this_coro.hpp>

namespace kestrow::testing {

namespace {

// Holds the network by shared_ptr, so the network outlives every client the factory made.
class FakeClient final : public DiscoveryClient {
 public:
  explicit FakeClient(std::shared_ptr<FakePeerNetwork> network) : _network(std::move(network)) {}
  boost::asio::awaitable<DiscoveryResponse> get(
      std::string url, std::vector<std::pair<std::string, std::string>> query) override {
    return _network->get(std::move(url), std::move(query));
  }
  boost::asio::awaitable<DiscoveryResponse> postJson(std::string url, std::string body) override {
    return _network->post(std::move(url), std::move(body));
  }

 private:
  std::shared_ptr<FakePeerNetwork> _network;
};

std::string hostOf(const std::string& url) {
  const auto start = url.find("://") + 3;
  return url.substr(start, url.find(':', start) - start);
}

}  // namespace

DiscoveryClientFactory FakePeerNetwork::factory() {
  // Captures shared_from_this, so the network must be owned by a shared_ptr. Each client built
  // records the identity's certificate hash and the timeout in milliseconds, which clientsBuilt
  // returns.
  return [self = shared_from_this()](boost::asio::any_io_executor, const StoredSecurityContext& identity,
                                     std::chrono::milliseconds timeout) -> std::shared_ptr<DiscoveryClient> {
    {
      std::lock_guard lock(self->_mutex);
      self->_clients.emplace_back(identity.certificateHash, timeout.count());
    }
    return std::make_shared<FakeClient>(self);
  };
}

boost::asio::awaitable<DiscoveryResponse> FakePeerNetwork::get(
    std::string url, std::vector<std::pair<std::string, std::string>> query) {
  std::optional<Json> answer;
  {
    std::lock_guard lock(_mutex);
    _probes.push_back({url, query});
    // _maxInFlight keeps the peak number of concurrent probes; the scan test compares it with
    // maxProbesInFlight.
    _maxInFlight = std::max(_maxInFlight, ++_inFlight);
    if (auto it = _peers.find(hostOf(url)); it != _peers.end()) answer = it->second;
  }
  // Yield twice, so every probe started in this step is in flight before the first one ends.
  auto executor = co_await boost::asio::this_coro::executor;
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
  {
    std::lock_guard lock(_mutex);
    --_inFlight;
  }
  // An unknown host acts as a refused connection. It is thrown only after the yields, so a refused
  // probe also counts as in flight.
  if (!answer) throw DiscoveryHttpError("Connection refused");
  co_return DiscoveryResponse{200, answer->dump()};
}

boost::asio::awaitable<DiscoveryResponse> FakePeerNetwork::post(std::string url, std::string body) {
  int status;
  {
    std::lock_guard lock(_mutex);
    _posts.push_back({url, body});
    status = _registerStatus;
  }
  // Any status outside 200..299 throws and carries the status. _registerStatus starts at 400, so
  // posts fail until setRegisterStatus gives a 2xx.
  if (status < 200 || status > 299) throw DiscoveryHttpError("status " + std::to_string(status), status);
  co_return DiscoveryResponse{status, "{}"};
}

Json peerInfo(const std::string& alias, const std::string& fingerprint, const std::string& id) {
  return Json{{"alias", alias},
              {"version", "2.1"},
              {"deviceModel", "Linux"},
              {"deviceType", "desktop"},
              {"fingerprint", fingerprint},
              {"download", false},
              {"id", id}};
}

LogCapture::LogCapture(std::set<std::string> names) : _names(std::move(names)) {
  _sink = LogRoot::addSink([this](const LogRecord& record) {
    // The filter runs before locking because _names never changes after construction.
    if (!_names.count(record.loggerName)) return;
    std::lock_guard lock(_mutex);
    _records.push_back(record);
  });
}

LogCapture::~LogCapture() {
  LogRoot::removeSink(_sink);
}

std::vector<LogRecord> LogCapture::records() const {
  // Returns a copy under the lock, so callers can read while the sink keeps appending.
  std::lock_guard lock(_mutex);
  return _records;
}

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  for (const auto& record : records()) out.push_back(record.message);
  return out;
}

bool LogCapture::contains(const std::string& fragment) const {
  for (const auto& message : messages()) {
    if (message.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace kestrow::testing
