#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/model/device.h"
#include "core/model/file_type.h"
#include "core/util/text_source.h"

namespace kestrow {

class HttpClient;

// Small routines that several screens and the networking code share.
class CommonUtils {
 public:
  // Sends one POST without a body and answers the HTTP status; throws on a connection failure or a
  // time-out. The heartbeat client of the HTTP client collection is one (1-second time-outs).
  using HeartbeatPost = std::function<boost::asio::awaitable<int>(std::string url)>;

  // The peer's heartbeat address; always HTTPS, whatever this device's own protocol.
  static std::string heartbeatUrl(const Device& device);
  // True when the peer answers its heartbeat with 200; every failure answers false.
  static boost::asio::awaitable<bool> checkServer(Device device, HeartbeatPost post);
  // The same through the heartbeat client of the HTTP client collection.
  static boost::asio::awaitable<bool> checkServer(Device device,
                                                  std::shared_ptr<const HttpClient> heartbeatClient);

  // False when no network interface other than loopback is up.
  static bool isNetConnected();

  // The user's text for a transport error text; the text unchanged when no known pattern occurs.
  // Logs the text first: the error dialog calls it as it opens.
  static std::string getErrorMsg(std::string_view error, const TextSource& texts);
  // The key of that text ("connection.refused"), none for a text shown unchanged; logs nothing, for a
  // screen that shows an error as long as it lasts.
  static std::optional<std::string_view> errorMsgKey(std::string_view error);

  // No permission is needed on the desktop.
  static bool checkPermission() { return true; }

  // Android storage URIs ("content://") do not occur on the desktop; every other path is answered
  // unchanged.
  static std::string getRealPath(const std::string& path);
  static bool checkFileExists(const std::string& path);
  // Never throws.
  static void deleteFile(const std::string& path);

  static FileType getFileType(const std::optional<std::string>& fileName);

  static bool isWifiIp(std::string_view address, const std::optional<std::string>& wifiIp) {
    return wifiIp && *wifiIp == address;
  }
};

}  // namespace kestrow
