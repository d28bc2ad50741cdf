#include "core/net/discovery/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace kestrow {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool usableIpv4(std::string_view address) {
  return !startsWith(address, "169.254.") && !startsWith(address, "127.") && address != "0.0.0.0";
}

std::optional<std::string> firstUsableIpv4(const NetworkInterfaceInfo& info) {
  for (const auto& address : info.ipv4) {
    if (usableIpv4(address)) return address;
  }
  return std::nullopt;
}

bool eligible(const NetworkInterfaceInfo& info) {
  return info.up && !info.loopback && firstUsableIpv4(info);
}

}  // namespace

std::vector<NetworkInterfaceInfo> SystemNetworkInterfaceReader::list() const {
  ifaddrs* addresses = nullptr;
  // On failure nothing was allocated, so it throws with errno before the loop.
  if (getifaddrs(&addresses) != 0) {
    throw std::system_error(errno, std::generic_category(), "getifaddrs");
  }
  std::vector<NetworkInterfaceInfo> out;
  // getifaddrs gives one entry per address, so an interface appears several times; entries are
  // merged by name at the position of its first appearance.
  for (auto* entry = addresses; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& i) { return i.name == entry->ifa_name; });
    if (it == out.end()) {
      out.push_back({entry->ifa_name});
      it = std::prev(out.end());
    }
    // Flags are OR-ed across an interface's entries, so one entry with IFF_UP marks the whole
    // interface up.
    it->up = it->up || (entry->ifa_flags & IFF_UP) != 0;
    it->loopback = it->loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
    // Entries without an address still count for the flags above; families other than IPv4 and
    // IPv6 are ignored.
    if (!entry->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
      it->ipv4.emplace_back(text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
      it->ipv6.emplace_back(text);
    }
  }
  freeifaddrs(addresses);
  return out;
}

InterfaceKind classifyInterface(std::string_view name) {
  // Physical prefixes are tested first; a name matching neither list is other.
  for (std::string_view prefix : {"en", "eth", "wl"}) {
    if (startsWith(name, prefix)) return InterfaceKind::physical;
  }
  static constexpr std::string_view virtualPrefixes[] = {
      "docker", "br-",      "virbr",   "veth",  "vnet",  "tun", "tap",     "wg",    "tailscale", "zt",
      "ppp",    "vmnet",    "vboxnet", "lxc",   "lxdbr", "cni", "flannel", "cali",  "kube",      "podman",
      "utun",   "nordlynx", "proton",  "ipsec", "vpn",   "gpd", "cscotun", "dummy", "bridge"};
  for (auto prefix : virtualPrefixes) {
    if (startsWith(name, prefix)) return InterfaceKind::virtualLink;
  }
  return InterfaceKind::other;
}

std::optional<std::string> wifiAddress(const std::vector<NetworkInterfaceInfo>& interfaces) {
  for (const auto& info : interfaces) {
    if (startsWith(info.name, "wl") && eligible(info)) return firstUsableIpv4(info);
  }
  return std::nullopt;
}

std::vector<std::string> rankIpAddresses(const std::vector<std::string>& addresses,
                                         const std::optional<std::string>& primary) {
  std::vector<std::string> list;
  // The primary goes first and duplicates are dropped, so each address appears once.
  if (primary) list.push_back(*primary);
  for (const auto& address : addresses) {
    if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
  }
  // A primary ending in .1 gets no bonus and ranks with the other .1 addresses.
  const std::optional<std::string> effectivePrimary =
      primary && !primary->ends_with(".1") ? primary : std::nullopt;
  const auto score = [&](const std::string& address) {
    if (effectivePrimary && address == *effectivePrimary) return 10;
    return address.ends_with(".1") ? 0 : 1;
  };
  std::stable_sort(list.begin(), list.end(),
                   [&](const auto& a, const auto& b) { return score(a) > score(b); });
  return list;
}

std::vector<std::string> chooseLocalAddresses(const std::vector<NetworkInterfaceInfo>& interfaces) {
  std::vector<std::string> groups[3];
  for (const auto& info : interfaces) {
    if (!eligible(info)) continue;
    // Only the first usable IPv4 address of each interface is taken; the kind's value indexes the
    // group.
    groups[static_cast<int>(classifyInterface(info.name))].push_back(*firstUsableIpv4(info));
  }
  // Only the group at index 0 gets the wifi address as primary; the others are ranked without one
  // and appended, skipping addresses already listed.
  std::vector<std::string> out = rankIpAddresses(groups[0], wifiAddress(interfaces));
  for (int i = 1; i < 3; ++i) {
    for (auto& address : rankIpAddresses(groups[i], std::nullopt)) {
      if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(std::move(address));
    }
  }
  return out;
}

}  // namespace kestrow
