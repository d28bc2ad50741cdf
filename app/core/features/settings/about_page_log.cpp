/*
 * Writes one line per network interface the reader lists to the "AboutPage" logger and collects
 * the same lines, so the caller gets back exactly what was logged.
 */
#include "core/features/settings/about_page_log.h"

#include "core/runtime/logger.h"

namespace kestrow {

std::string AboutPageLog::describe(const NetworkInterfaceInfo& info) {
  std::string addresses;
  // IPv4 addresses come first, then IPv6, all in one comma-separated list.
  for (const auto* list : {&info.ipv4, &info.ipv6}) {
    for (const auto& address : *list) {
      if (!addresses.empty()) addresses += ", ";
      addresses += address;
    }
  }
  return "NetworkInterface('" + info.name + "', [" + addresses + "])";
}

std::vector<std::string> AboutPageLog::logInterfaces(const NetworkInterfaceReader& reader) {
  const auto& log = Logger::named("AboutPage");
  std::vector<std::string> lines;
  try {
    for (const auto& info : reader.list()) {
      lines.push_back("NetworkInterfaceList - interface:" + describe(info));
      log.info(lines.back());
    }
  } catch (const std::exception& e) {
    // Lines written before the exception are kept and returned; the rest are dropped.
    log.warning("Listing the network interfaces failed", e.what());
  }
  return lines;
}

}  // namespace kestrow
