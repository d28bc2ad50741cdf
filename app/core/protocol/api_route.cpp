/*
 * Maps each ApiRoute to its name and its v1 and v2 server paths through one static table. It also
 * builds request URLs for a peer from its scheme, address, port and protocol version.
 */
#include "core/protocol/api_route.h"

namespace kestrow {

namespace {

struct Paths {
  std::string_view name;
  std::string_view v1;
  std::string_view v2;
};

const Paths& paths(ApiRoute route) {
  // Rows follow the enum's declaration order because paths() indexes by the enumerator's value, so
  // a new route needs its row at the same position. The v1 and v2 path names differ for
  // prepareUpload and upload.
  static const Paths table[] = {
      {"info", "/api/Zephrin/v1/info", "/api/Zephrin/v2/info"},
      {"register", "/api/Zephrin/v1/register", "/api/Zephrin/v2/register"},
      {"pinRegister", "/api/Zephrin/v1/pinRegister", "/api/Zephrin/v2/pinRegister"},
      {"prepareUpload", "/api/Zephrin/v1/send-request", "/api/Zephrin/v2/prepare-upload"},
      {"upload", "/api/Zephrin/v1/send", "/api/Zephrin/v2/upload"},
      {"cancel", "/api/Zephrin/v1/cancel", "/api/Zephrin/v2/cancel"},
      {"show", "/api/Zephrin/v1/show", "/api/Zephrin/v2/show"},
  };
  return table[static_cast<int>(route)];
}

}  // namespace

std::string_view v1Path(ApiRoute route) {
  return paths(route).v1;
}
std::string_view v2Path(ApiRoute route) {
  return paths(route).v2;
}
std::string toString(ApiRoute route) {
  return "ApiRoute." + std::string(paths(route).name);
}

std::string target(ApiRoute route, const Device& device, const std::optional<QueryParameters>& query) {
  const std::string scheme = device.https ? "https" : "http";
  // The port is omitted only when it matches the chosen scheme's default, so https on port 80
  // still writes ":80".
  const bool defaultPort = device.port == (device.https ? 443 : 80);
  const bool v6 = device.ip.find(':') != std::string::npos;
  std::string url = scheme + "://" + (v6 ? "[" + device.ip + "]" : device.ip);
  if (!defaultPort) url += ":" + std::to_string(device.port);
  // Only the exact text "1.0" selects v1; any other version, including an empty one, gets v2.
  url += device.version == "1.0" ? v1Path(route) : v2Path(route);
  if (query) {
    // The query is appended only when one is given, even if it is empty, in which case the URL
    // ends in "?".
    url += "?";
    url += encodeQuery(*query);
  }
  return url;
}

std::string targetRaw(ApiRoute route, std::string_view ip, int port, bool https) {
  return std::string(https ? "https" : "http") + "://" + std::string(ip) + ":" + std::to_string(port) +
         std::string(v1Path(route));
}

}  // namespace kestrow
