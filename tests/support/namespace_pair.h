#pragma once

// Two network namespaces joined by one veth pair, made by a test inside the loopback-only namespace
// of the test run (it needs to be root there), and removed again at the end. Nothing leaves them.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "core/runtime/core_loop.h"

namespace kestrow::testing {

inline bool runQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class NamespacePair {
 public:
  // `tag` keeps the names of tests running at the same time apart; the addresses are the two ends'.
  NamespacePair(const std::string& tag, const std::string& addressA, const std::string& addressB) {
    const std::string id = std::to_string(::getpid());
    a = "k" + tag + "A" + id;
    b = "k" + tag + "B" + id;
    const std::string va = "k" + tag + "va" + id, vb = "k" + tag + "vb" + id;
    ok = runQuietly("ip netns add " + a) && runQuietly("ip netns add " + b) &&
         runQuietly("ip link add " + va + " type veth peer name " + vb) &&
         runQuietly("ip link set " + va + " netns " + a) && runQuietly("ip link set " + vb + " netns " + b) &&
         runQuietly("ip -n " + a + " addr add " + addressA + "/24 dev " + va) &&
         runQuietly("ip -n " + b + " addr add " + addressB + "/24 dev " + vb) &&
         runQuietly("ip -n " + a + " link set lo up") && runQuietly("ip -n " + b + " link set lo up") &&
         runQuietly("ip -n " + a + " link set " + va + " up") &&
         runQuietly("ip -n " + b + " link set " + vb + " up");
  }
  ~NamespacePair() {
    runQuietly("ip netns del " + a);
    runQuietly("ip netns del " + b);
  }
  NamespacePair(const NamespacePair&) = delete;
  NamespacePair& operator=(const NamespacePair&) = delete;

  bool ok = false;
  std::string a, b;
};

// Starts the loop from a thread that entered the namespace: the loop's thread, the worker threads it
// starts and their sockets all live there.
inline bool startLoopIn(CoreLoop& loop, const std::string& netns) {
  bool entered = false;
  std::thread starter([&] {
    const int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (entered) loop.start();
  });
  starter.join();
  return entered;
}

}  // namespace kestrow::testing
