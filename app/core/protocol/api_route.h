#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model/device.h"
#include "core/util/url.h"

namespace kestrow {

// The routes of a peer's transfer server that this system calls. Peers that report version "1.0"
// are addressed on the v1 paths, every other peer on the v2 paths.
enum class ApiRoute { info, registerRoute, pinRegister, prepareUpload, upload, cancel, show };

std::string_view v1Path(ApiRoute route);
std::string_view v2Path(ApiRoute route);
// "ApiRoute.info", "ApiRoute.register", ...
std::string toString(ApiRoute route);

// The URL of the route on a known peer: its scheme, address and port (left out when it is the
// scheme's default), the path of its protocol version, and the query in the given order.
std::string target(ApiRoute route, const Device& device,
                   const std::optional<QueryParameters>& query = std::nullopt);
// The URL of the route's v1 path on a bare address: always with the port, no query, nothing escaped.
std::string targetRaw(ApiRoute route, std::string_view ip, int port, bool https);

// Server paths that are not peer API routes; their callers use them as they stand.
namespace serverPaths {
inline constexpr std::string_view heartbeat = "/api/Zephrin/v2/heartbeat";
inline constexpr std::string_view sendMessage = "/api/Zephrin/v2/send-message";
inline constexpr std::string_view connectByCode = "/api/Zephrin/v2/connect_by_code";
inline constexpr std::string_view prepareDownload = "/api/Zephrin/v2/prepare-download";
inline constexpr std::string_view download = "/api/Zephrin/v2/download";
}  // namespace serverPaths

}  // namespace kestrow
