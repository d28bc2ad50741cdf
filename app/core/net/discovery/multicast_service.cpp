/*
 * Runs the multicast worker's UDP discovery. It opens sockets per interface and sends timed
 * announcements of this device. It listens for other devices' datagrams and turns the valid ones
 * into devices on a stream. It answers announcements by registering over HTTP, falling back to a
 * UDP reply when that fails. Values come from the container's current SyncState, except the
 * fingerprint, port and protocol, which the listener fixes when it starts. Throttled logs limit
 * repeated warnings per source, and a shared counter caps the number of answers in flight.
 */
#include "core/net/discovery/multicast_service.h"

#include <fmt/format.h>

#include "core/model/bounded_json.h"
#include "core/model/device_conversions.h"
#include "core/net/discovery/isolate_container.h"
#include "core/net/discovery/peer_urls.h"
#include "core/net/discovery/spawn.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/log_throttle.h"
#include "core/runtime/logger.h"
#include "core/util/utf8.h"

namespace kestrow {
namespace {

const Logger& logger() {
  return Logger::named("Multicast");
}

std::string bracketed(const std::vector<std::string>& addresses) {
  return "[" + fmt::format("{}", fmt::join(addresses, ", ")) + "]";
}

std::string bindFailure(const NetworkInterfaceInfo& iface, const std::string& group,
                        std::optional<std::int64_t> port) {
  return "Could not bind UDP multicast port (ip: " + bracketed(iface.ipv4) + ", group: " + group +
         ", port: " + (port ? std::to_string(*port) : std::string("null")) + ")";
}

// Consecutive receive errors after which the listener gives up rather than spin.
constexpr int maxReceiveErrors = 20;

}  // namespace

// The answered log is limited to 3 messages per source and 60 per minute; the other three use the
// default limits.
MulticastService::MulticastService(IsolateContainer& ref)
    : _ref(ref),
      _malformedLog(logger(), LogLevel::warning, {}, *ref.environment().clock, ref.executor()),
      _unansweredLog(logger(), LogLevel::warning, {}, *ref.environment().clock, ref.executor()),
      _answeredLog(logger(), LogLevel::info, LogThrottle::Limits{.perSource = 3, .perMinute = 60},
                   *ref.environment().clock, ref.executor()),
      _receiveErrorLog(logger(), LogLevel::warning, {}, *ref.environment().clock, ref.executor()) {}

// Without a port, one socket is opened per interface for sending. With a port, a single socket is
// bound on the Wi-Fi interface, or on the first interface. Each failed open is logged and skipped,
// so the result may be empty.
std::vector<MulticastService::SocketResult> MulticastService::getSockets(const std::string& group,
                                                                         std::optional<std::int64_t> port) {
  const auto& environment = _ref.environment();
  const std::vector<NetworkInterfaceInfo> interfaces = environment.listInterfaces();
  std::vector<SocketResult> result;
  auto open = [&](const NetworkInterfaceInfo& iface) {
    try {
      result.push_back({iface, std::shared_ptr<MulticastSocket>(
                                   environment.socketFactory(_ref.executor(), iface, group, port))});
    } catch (const std::exception& e) {
      logger().warning(bindFailure(iface, group, port), e.what());
    }
  };
  if (!port) {
    for (const auto& iface : interfaces) open(iface);
    return result;
  }
  if (interfaces.empty()) {
    logger().warning("Could not bind UDP multicast port (no network interface, group: " + group +
                     ", port: " + std::to_string(*port) + ")");
    return result;
  }
  const NetworkInterfaceInfo* chosen = &interfaces.front();
  if (const auto& wifiIp = _ref.syncState().wifiIp) {
    for (const auto& iface : interfaces) {
      if (std::find(iface.ipv4.begin(), iface.ipv4.end(), *wifiIp) != iface.ipv4.end()) {
        chosen = &iface;
        break;
      }
    }
  }
  open(*chosen);
  return result;
}

std::string MulticastService::multicastDto(bool announcement) const {
  const SyncState& state = _ref.syncState();
  // Both announcement flags carry the same value, and the version is fixed.
  const MulticastDto dto{
      .id = state.uuid,
      .alias = state.alias,
      .version = "2.1",
      .deviceModel = state.deviceInfo.deviceModel,
      .deviceType = state.deviceInfo.deviceType,
      .fingerprint = state.fingerprint(),
      .port = state.port,
      .protocol = state.protocol,
      .download = state.download,
      .announcement = announcement,
      .announce = announcement,
  };
  return toJson(dto).dump();
}

Json MulticastService::registerDto() const {
  const SyncState& state = _ref.syncState();
  Json body = toJson(RegisterDto{
      .alias = state.alias,
      .version = "2.1",
      .deviceModel = state.deviceInfo.deviceModel,
      .deviceType = state.deviceInfo.deviceType,
      .fingerprint = state.fingerprint(),
      .port = state.port,
      .protocol = state.protocol,
      .download = state.download,
  });
  // The id is added to the converted body under the key "id".
  body["id"] = state.uuid;
  return body;
}

boost::asio::awaitable<void> MulticastService::sendAnnouncement() {
  // The group and port are taken once for the whole sequence, while serverRunning is read again
  // after each delay.
  const SyncState state = _ref.syncState();
  const std::vector<SocketResult> sockets = getSockets(state.multicastGroup, std::nullopt);
  const std::string datagram = multicastDto(true);
  // Every delay is waited before its round; delays of 100, 500 and 2000 give three rounds. The
  // sockets are closed after the loop, including after a break.
  for (const std::int64_t delay : _ref.environment().announcementDelays) {
    auto wait = sleepFor(*_ref.environment().clock, std::chrono::milliseconds(delay));
    co_await std::move(wait);
    // A device whose server is stopped cannot be reached: announcing it would leave a tile on every
    // other device that leads nowhere.
    if (!_ref.syncState().serverRunning) {
      logger().info("The server is stopped: no announcement");
      break;
    }
    logger().info("Announce via UDP");
    for (const auto& socket : sockets) {
      // A failed send is logged, and the remaining sockets are still tried.
      try {
        auto send = socket.socket->sendTo(datagram, state.multicastGroup, state.port);
        co_await std::move(send);
      } catch (const std::exception& e) {
        logger().warning("Could not send multicast message", e.what());
      }
    }
  }
  for (const auto& socket : sockets) socket.socket->close();
}

AsyncStreamPtr<Device> MulticastService::startListener() {
  auto devices = std::make_shared<AsyncStream<Device>>(_ref.executor());
  // A second start returns a stream that is already closed.
  if (_listening) {
    logger().info("Already listening to multicast");
    devices->close();
    return devices;
  }
  _listening = true;
  const SyncState start = _ref.syncState();
  // This fingerprint, port and protocol stay fixed for every datagram this listener handles.
  _startFingerprint = start.fingerprint();
  _startPort = start.port;
  _startHttps = start.https();

  for (const auto& socket : getSockets(start.multicastGroup, start.port)) {
    logger().info("Bind UDP multicast port (ip: " + bracketed(socket.iface.ipv4) +
                  ", group: " + start.multicastGroup + ", port: " + std::to_string(start.port) + ")");
    // Each bound socket gets its own listen coroutine, and all of them feed the same stream.
    spawnDetached(
        _ref.executor(), [this, socket = socket.socket, devices] { return listen(socket, devices); },
        "Multicast");
  }
  // The announcement runs alongside the listeners and does not wait for them.
  spawnDetached(
      _ref.executor(), [this] { return sendAnnouncement(); }, "Multicast");
  return devices;
}

boost::asio::awaitable<void> MulticastService::listen(std::shared_ptr<MulticastSocket> socket,
                                                      AsyncStreamPtr<Device> devices) {
  // Counts consecutive failures only; any successful receive resets the count to 0.
  int errors = 0;
  for (;;) {
    Datagram datagram;
    bool received = false;
    try {
      datagram = co_await socket->receive();
      received = true;
      errors = 0;
    } catch (const std::exception& e) {
      // The socket reported an error: keep listening unless it keeps failing (closed, or gone).
      _receiveErrorLog.log("socket", "Multicast listener could not receive", e.what());
    }
    if (received) {
      handleDatagram(datagram, devices);
    } else {
      // With the 100 ms pause, about 20 failures in a row end the coroutine after roughly two
      // seconds.
      if (++errors >= maxReceiveErrors) co_return;
      auto pause = sleepFor(*_ref.environment().clock, std::chrono::milliseconds(100));
      co_await std::move(pause);
    }
  }
}

void MulticastService::handleDatagram(const Datagram& datagram, const AsyncStreamPtr<Device>& devices) {
  // An empty datagram is dropped without a log.
  if (datagram.data.empty()) return;
  MulticastDto dto;
  try {
    // The UTF-8 check, the size-bounded parse and the object check all run before any field is
    // decoded.
    if (!isValidUtf8(datagram.data)) throw std::runtime_error("not UTF-8");
    const Json json = readBoundedJson(datagram.data);
    if (!json.is_object()) throw DecodeError("MulticastDto must be a JSON object");
    dto = fromJson<MulticastDto>(json);
  } catch (const std::exception& e) {
    // The reader's message may quote the datagram: only its start reaches the log.
    _malformedLog.log(datagram.sourceAddress,
                      "Could not parse multicast message from " + datagram.sourceAddress, e.what());
    return;
  }
  if (dto.fingerprint == _startFingerprint) return;  // our own announcement, looped back

  // Uses the port and protocol fixed at listener start.
  Device device = toDevice(dto, datagram.sourceAddress, _startPort, _startHttps);
  devices->add(device);
  // Answered only while the server runs now: an answer registers this device on the announcer, and a
  // stopped server could not be reached there.
  if ((dto.announcement.value_or(false) || dto.announce.value_or(false)) && _ref.syncState().serverRunning) {
    // A flood of announcements must not turn into a flood of requests from this device.
    if (*_answersInFlight >= maxAnswersInFlight) {
      _unansweredLog.log(device.ip, "Too many announcements at once; not answering " + device.ip);
      return;
    }
    // Raised before the spawn and lowered when the coroutine frame is destroyed, whether the
    // answer succeeds or throws.
    ++*_answersInFlight;
    spawnDetached(
        _ref.executor(),
        [this, device, inFlight = _answersInFlight]() -> boost::asio::awaitable<void> {
          // Ties the decrement to the frame's lifetime rather than to reaching the end of the
          // body.
          struct Done {
            std::shared_ptr<int> count;
            ~Done() { --*count; }
          } done{inFlight};
          auto answer = answerAnnouncement(device);
          co_await std::move(answer);
        },
        "Multicast");
  }
}

boost::asio::awaitable<void> MulticastService::answerAnnouncement(Device device) {
  // The model is shown as "null" in the log when the device has none.
  const std::string model = device.deviceModel.value_or("null");
  bool answered = false;
  try {
    // The client may be rebuilt here if the identity or time-out changed since it was last used.
    auto client = _ref.discoveryClient();
    if (!client) throw DiscoveryHttpError("no HTTP client");
    auto post = client->postJson(peer_urls::registerOn(device), registerDto().dump());
    co_await std::move(post);
    answered = true;
  } catch (const std::exception&) {
  }
  if (answered) {
    _answeredLog.log(device.ip, "Respond to announcement of " + device.alias + " (" + device.ip +
                                    ", model: " + model + ") via TCP");
    co_return;
  }
  // The fallback sends a non-announcement datagram to the group from every interface, closing each
  // socket right after its send.
  const SyncState state = _ref.syncState();
  const std::string datagram = multicastDto(false);
  for (const auto& socket : getSockets(state.multicastGroup, std::nullopt)) {
    try {
      auto send = socket.socket->sendTo(datagram, state.multicastGroup, state.port);
      co_await std::move(send);
    } catch (const std::exception& e) {
      logger().warning("Could not send multicast message", e.what());
    }
    socket.socket->close();
  }
  _answeredLog.log(device.ip, "Respond to announcement of " + device.id + ", " + device.alias + " (" +
                                  device.ip + ", model: " + model + ") with UDP because TCP failed");
}

}  // namespace kestrow
