#pragma once

#include <string>
#include <vector>

#include "core/net/discovery/network_interfaces.h"

namespace kestrow {

// The about page writes the machine's network interfaces to the log when it opens, so that a log
// sent in with a question shows which addresses the device had.
class AboutPageLog {
 public:
  // "NetworkInterface('eth0', [192.168.1.5, fe80::1])".
  static std::string describe(const NetworkInterfaceInfo& info);
  // One INFO line on "AboutPage" per interface; answers the lines written. A system that cannot list
  // its interfaces costs only the lines.
  static std::vector<std::string> logInterfaces(const NetworkInterfaceReader& reader);
};

}  // namespace kestrow
