#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/device.h"
#include "core/model/record_mapper.h"
#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/multicast_socket.h"
#include "core/runtime/log_throttle.h"

namespace kestrow {

class IsolateContainer;

// Finds peers without a server: announces this device to the multicast group, listens on it for
// the others, and answers their announcements (by their register route, else by a datagram).
// Lives on the multicast worker only.
class MulticastService {
 public:
  // Answers under way at once; announcements beyond this are reported but not answered.
  static constexpr int maxAnswersInFlight = 32;

  explicit MulticastService(IsolateContainer& ref);

  // Announces in three waves; completes when the third has gone out.
  boost::asio::awaitable<void> sendAnnouncement();
  // The devices heard; works once per service (a second call yields an empty, closed stream).
  AsyncStreamPtr<Device> startListener();

  // The datagram of an announcement (true) or of a UDP answer (false), from the current state.
  std::string multicastDto(bool announcement) const;
  // The register answer body, from the current state: the register fields and "id" last.
  Json registerDto() const;

 private:
  struct SocketResult {
    NetworkInterfaceInfo iface;
    std::shared_ptr<MulticastSocket> socket;
  };

  std::vector<SocketResult> getSockets(const std::string& group, std::optional<std::int64_t> port);
  boost::asio::awaitable<void> listen(std::shared_ptr<MulticastSocket> socket,
                                      AsyncStreamPtr<Device> devices);
  void handleDatagram(const Datagram& datagram, const AsyncStreamPtr<Device>& devices);
  boost::asio::awaitable<void> answerAnnouncement(Device device);

  IsolateContainer& _ref;
  // Lines that every datagram of a flood would write: summarised once they repeat.
  LogThrottle _malformedLog;
  LogThrottle _unansweredLog;
  LogThrottle _answeredLog;
  LogThrottle _receiveErrorLog;
  bool _listening = false;
  // Shared with the answering coroutines: a worker that stops destroys their frames after this
  // service is gone, and each frame still counts itself out.
  std::shared_ptr<int> _answersInFlight = std::make_shared<int>(0);
  std::string _startFingerprint;
  std::int64_t _startPort = 0;
  bool _startHttps = false;
};

}  // namespace kestrow
