#pragma once

// A flood of devices on a LAN as a hostile host makes one: from many source addresses of its own, it
// multicasts announcements of devices that do not exist, at a given rate. Made inside a network
// namespace of the test (a NamespacePair), never outside it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace kestrow::testing {

class AnnouncementFlood {
 public:
  struct Options {
    std::string netns;             // where the flooding host is
    std::string interfaceAddress;  // its address on the cable
    int devices = 1500;
    int perSecond = 2000;
    std::size_t aliasBytes = 12;       // longer aliases are padded with 'x'
    std::vector<std::string> aliases;  // when given, the n-th device's alias instead
    std::string group = "224.0.0.131";
    int port = 7826;
  };

  // The n-th device's address: 198.19.<n / 250>.<n % 250 + 1>, outside every network of the test.
  static std::string address(int n) {
    return "198.19." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
  }

  // The announcement of the n-th device.
  static std::string datagram(int n, std::size_t aliasBytes, std::string alias = {}) {
    const bool named = !alias.empty();
    if (!named) alias = "Flood " + std::to_string(n);
    if (alias.size() < aliasBytes) alias.append(aliasBytes - alias.size(), 'x');
    return nlohmann::json{{"id", "flood-" + std::to_string(n)},
                          {"alias", alias},
                          {"version", "2.1"},
                          {"deviceModel", named ? "Linux" : "Flood"},
                          {"deviceType", "desktop"},
                          {"fingerprint", "FLOOD" + std::to_string(n)},
                          {"port", 7826},
                          {"protocol", "https"},
                          {"download", false},
                          {"announcement", true},
                          {"announce", true}}
        .dump();
  }

  // Gives the flooding host its addresses; false when it cannot.
  static bool prepare(const Options& options) {
    const std::string batch = "/tmp/kestrow-flood-" + std::to_string(::getpid()) + ".batch";
    FILE* file = std::fopen(batch.c_str(), "w");
    if (file == nullptr) return false;
    const std::string device = interfaceOf(options);
    for (int n = 0; n < options.devices; ++n) {
      std::fprintf(file, "addr add %s/32 dev %s\n", address(n).c_str(), device.c_str());
    }
    std::fclose(file);
    const bool ok =
        std::system(("ip -n " + options.netns + " -batch " + batch + " >/dev/null 2>&1").c_str()) == 0;
    std::remove(batch.c_str());
    return ok;
  }

  // Lets the namespace of the device under test take datagrams from the flood's addresses, which it
  // has no route to (the reverse-path filter would drop them; a LAN host has a route to its LAN).
  static bool acceptFrom(const std::string& netns) {
    return std::system(
               ("ip netns exec " + netns +
                " sh -c 'for f in /proc/sys/net/ipv4/conf/*/rp_filter; do echo 0 > $f; done' >/dev/null 2>&1")
                   .c_str()) == 0;
  }

  // Sends every device's announcement once, from its own address, at the rate asked; the number sent.
  static int send(const Options& options) {
    int sent = 0;
    std::thread sender([&] {
      const int fd = ::open(("/var/run/netns/" + options.netns).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
      ::close(fd);
      if (!entered) return;
      sockaddr_in group{};
      group.sin_family = AF_INET;
      group.sin_port = htons(static_cast<std::uint16_t>(options.port));
      ::inet_pton(AF_INET, options.group.c_str(), &group.sin_addr);
      in_addr out{};
      ::inet_pton(AF_INET, options.interfaceAddress.c_str(), &out);
      const auto start = std::chrono::steady_clock::now();
      for (int n = 0; n < options.devices; ++n) {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) continue;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, address(n).c_str(), &from.sin_addr);
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out);
        const std::string body = datagram(
            n, options.aliasBytes, n < static_cast<int>(options.aliases.size()) ? options.aliases[n] : "");
        if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
            ::sendto(s, body.data(), body.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group) ==
                static_cast<ssize_t>(body.size())) {
          ++sent;
        }
        ::close(s);
        const auto due = start + std::chrono::microseconds(1'000'000LL * (n + 1) / options.perSecond);
        std::this_thread::sleep_until(due);
      }
    });
    sender.join();
    return sent;
  }

 private:
  // The interface that holds the host's address on the cable.
  static std::string interfaceOf(const Options& options) {
    FILE* pipe = ::popen(
        ("ip -n " + options.netns + " -o -4 addr show to " + options.interfaceAddress + " | awk '{print $2}'")
            .c_str(),
        "r");
    if (pipe == nullptr) return {};
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, pipe) != nullptr;
    ::pclose(pipe);
    std::string out = read ? name : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
};

}  // namespace kestrow::testing
