#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// One network interface as the system lists it.
struct NetworkInterfaceInfo {
  std::string name;
  bool up = false;
  bool loopback = false;
  std::vector<std::string> ipv4;  // dotted, in the system's order
  std::vector<std::string> ipv6;

  bool operator==(const NetworkInterfaceInfo&) const = default;
};

// Reads the system's interfaces. A seam: tests give tables of their own.
class NetworkInterfaceReader {
 public:
  virtual ~NetworkInterfaceReader() = default;
  // Throws std::system_error when the system cannot list them.
  virtual std::vector<NetworkInterfaceInfo> list() const = 0;
};

// getifaddrs(3), interfaces in the order of their first appearance.
class SystemNetworkInterfaceReader final : public NetworkInterfaceReader {
 public:
  std::vector<NetworkInterfaceInfo> list() const override;
};

// How an interface ranks as the address this device presents itself under: physical wired and
// wireless links first, unknown names next, virtual links (containers, bridges, tunnels, VPNs) last.
enum class InterfaceKind { physical, other, virtualLink };
InterfaceKind classifyInterface(std::string_view name);

// The first IPv4 address of the first up wireless interface ("wl*"), the Linux counterpart of the
// Wi-Fi address.
std::optional<std::string> wifiAddress(const std::vector<NetworkInterfaceInfo>& interfaces);

// The addresses with the primary first, then the others; addresses ending with ".1" (usually a
// router or a hotspot host) go last. A primary that itself ends with ".1" counts as an ordinary
// ".1" address. Equal ranks keep their order; every address appears once.
std::vector<std::string> rankIpAddresses(const std::vector<std::string>& addresses,
                                         const std::optional<std::string>& primary);

// The own IPv4 addresses, best first: the first usable IPv4 address of every up, non-loopback
// interface (an interface without one is skipped), physical interfaces before unknown ones before
// virtual ones, each group ranked by rankIpAddresses with the Wi-Fi address as the primary of the
// physical group. Link-local and loopback addresses are never chosen.
std::vector<std::string> chooseLocalAddresses(const std::vector<NetworkInterfaceInfo>& interfaces);

}  // namespace kestrow
