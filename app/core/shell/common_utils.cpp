/*
 * Shared helpers for probing a peer, checking the network, turning error texts into user texts and
 * handling files. A heartbeat probe builds the peer's address with heartbeatUrl, hands it to a
 * post callable and treats status 200 as online; the HttpClient overload only wraps a client in
 * such a callable. Error texts are matched against the ordered pattern table kErrorRows, and file
 * names against the extension table kExtensions. Both tables are constants that every call reads
 * and none changes.
 */
#include "core/shell/common_utils.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <array>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "core/net/http/http_client.h"
#include "core/runtime/log_util.h"

namespace kestrow {
namespace {

bool isContentUri(std::string_view path) {
  return path.starts_with("content://");
}

// First match wins; the order decides texts that hold several patterns.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kErrorRows{{
    {"Connection closed", "connection.closed"},
    {"Connection refused", "connection.refused"},
    {"errno = 111", "connection.refused"},
    {"Software caused connection", "connection.error"},
    {"信号灯超时", "connection.error"},
    {"errno = 121", "connection.error"},
    {"errno = 103", "connection.error"},
    {"Server is in invalid state", "connection.error"},
    {"Connection reset", "connection.error"},
    {"Connection failed", "connection.error"},
    {"errno = 113", "connection.error"},
    {"errno = 1225", "connection.error"},
    {"errno = 10054", "connection.error"},
    {"Connection timed out", "connection.time_out"},
    {"errno = 10057", "connection.time_out"},
    {"connection timeout", "connection.time_out"},
    {"The request was manually cancelled by the user", "connection.canceled"},
    {"HandshakeException", "connection.handshake_err"},
    {"Invalid IP address", "connection.handshake_err"},
    {"HttpException", "connection.handshake_err"},
    {"No session", "connection.no_session"},
    {"port -1", "dialogs.qr.offline_hint"},
    {"No host specified in URI", "connection.net_error"},
}};

// One row of the extension table; getFileType compares its already lowercased extension with
// extension for exact equality.
struct ExtensionRow {
  std::string_view extension;
  FileType type;
};

// Extensions are stored lowercase and without the dot; any extension not listed here maps to
// FileType::other.
constexpr std::array<ExtensionRow, 24> kExtensions{{
    {"jpg", FileType::image}, {"jpeg", FileType::image}, {"png", FileType::image}, {"gif", FileType::image},
    {"mp4", FileType::video}, {"mov", FileType::video},  {"avi", FileType::video}, {"pdf", FileType::pdf},
    {"doc", FileType::word},  {"docx", FileType::word},  {"xls", FileType::xls},   {"xlsx", FileType::xls},
    {"ppt", FileType::ppt},   {"pptx", FileType::ppt},   {"txt", FileType::text},  {"apk", FileType::apk},
    {"mp3", FileType::music}, {"wav", FileType::music},  {"aac", FileType::music}, {"flac", FileType::music},
    {"zip", FileType::zip},   {"rar", FileType::zip},    {"tar", FileType::zip},   {"7z", FileType::zip},
}};

}  // namespace

std::string CommonUtils::heartbeatUrl(const Device& device) {
  // A bare IPv6 address needs brackets to be a host.
  const bool ipv6 = device.ip.find(':') != std::string::npos;
  return fmt::format("https://{}{}{}:{}/api/Zephrin/v2/heartbeat", ipv6 ? "[" : "", device.ip,
                     ipv6 ? "]" : "", device.port);
}

// A status other than 200, such as 204 or 503, answers false, and so does any std::exception; an
// exception is also logged.
boost::asio::awaitable<bool> CommonUtils::checkServer(Device device, HeartbeatPost post) {
  try {
    // Creating the awaitable and awaiting it both sit inside the try, so a throw from either step
    // becomes false instead of escaping.
    auto beat = post(heartbeatUrl(device));
    const int status = co_await std::move(beat);
    co_return status == 200;
  } catch (const std::exception& e) {
    LogUtil::log(std::string("scan code checkServer error: ") + e.what());
  }
  co_return false;
}

// The lambda captures the shared_ptr by value, so the client stays alive for as long as the post
// callable that the inner checkServer holds.
boost::asio::awaitable<bool> CommonUtils::checkServer(Device device,
                                                      std::shared_ptr<const HttpClient> client) {
  // Named, not temporaries inside the co_await: g++ 12 may destroy such temporaries twice.
  HeartbeatPost post = [client](std::string url) -> boost::asio::awaitable<int> {
    // Only the method and the address are set, so the POST carries no body.
    HttpClientRequest request;
    request.method = HttpMethod::post;
    request.url = std::move(url);
    const auto response = co_await client->send(std::move(request));
    co_return response.status;
  };
  const bool online = co_await checkServer(std::move(device), std::move(post));
  co_return online;
}

// Walks the interface list and stops at the first entry that is up, running, not loopback and
// carries an IPv4 or IPv6 address. Entries with no address are skipped, and an empty list answers
// false.
bool CommonUtils::isNetConnected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // cannot tell: do not block the caller's request
  bool connected = false;
  // Because the loop stops as soon as connected is true, the assignment in the body never turns an
  // earlier true back to false.
  for (auto* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const auto family = entry->ifa_addr->sa_family;
    const bool up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
    connected = up && !(entry->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
  }
  // The list is freed on every path once getifaddrs has succeeded.
  freeifaddrs(list);
  return connected;
}

std::string CommonUtils::getErrorMsg(std::string_view error, const TextSource& texts) {
  LogUtil::log(std::string("Error Dialog error info:") + std::string(error));
  const auto key = errorMsgKey(error);
  return key ? texts(*key) : std::string(error);
}

// Scans the rows in table order and takes the first pattern that occurs as a case-sensitive
// substring. For example, "Connection reset … Connection timed out" gives connection.error,
// because the reset row comes earlier. An empty text matches no row.
std::optional<std::string_view> CommonUtils::errorMsgKey(std::string_view error) {
  for (const auto& [pattern, key] : kErrorRows) {
    if (error.find(pattern) != std::string_view::npos) return key;
  }
  return std::nullopt;
}

std::string CommonUtils::getRealPath(const std::string& path) {
  // Storage URIs are not resolved on the desktop; they are answered unchanged like any path.
  Logger::named("CommonUtils").fine("filepath:" + path + ",uriPath:" + path);
  return path;
}

bool CommonUtils::checkFileExists(const std::string& path) {
  if (isContentUri(path)) return true;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

void CommonUtils::deleteFile(const std::string& path) {
  const auto& log = Logger::named("CommonUtils");
  try {
    std::error_code ec;
    // The check uses an error_code, so a failing probe is reported as "does not exist". remove is
    // the throwing overload, and its error is caught and logged below.
    if (std::filesystem::exists(path, ec)) {
      std::filesystem::remove(path);
      log.fine("File deleted: " + path);
    } else {
      log.fine("File does not exist: " + path);
    }
  } catch (const std::exception& e) {
    LogUtil::log(std::string("Error deleteFile: ") + e.what());
  }
}

// Takes the text after the last dot, or the whole name when there is no dot, lowercases only ASCII
// letters and looks it up. "Photo.JPG" gives "jpg" and so image; "a.tar.gz" gives "gz" and so
// other; a name ending in a dot gives "" and so other.
FileType CommonUtils::getFileType(const std::optional<std::string>& fileName) {
  if (!fileName) return FileType::other;
  const auto dot = fileName->rfind('.');
  std::string extension = dot == std::string::npos ? *fileName : fileName->substr(dot + 1);
  for (auto& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& row : kExtensions) {
    if (row.extension == extension) return row.type;
  }
  return FileType::other;
}

}  // namespace kestrow
