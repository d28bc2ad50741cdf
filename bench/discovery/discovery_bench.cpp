// Discovery figures between two instances on two network namespaces joined by a veth pair, which
// this program creates (as root, inside the loopback-only namespace of scripts/in-loopback-netns.sh)
// and removes again. Nothing leaves those namespaces. Prints one line per figure.
//
//   scripts/in-loopback-netns.sh build/bench/discovery/kestrow_bench_discovery [time-out ms, default 500]

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "core/features/transfer/peer_route_flow.h"
#include "core/net/discovery/isolate_controller.h"
#include "core/net/discovery/isolate_sync_hooks.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/security/tls_identity.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/runtime/await.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/silent_ui.h"
#include "support/test_server.h"

using namespace kestrow;
using Millis = std::chrono::milliseconds;

namespace {

// The benchmarking range (198.18.0.0/15) exists only inside the namespaces made here.
constexpr const char* addressA = "198.18.9.1";
constexpr const char* addressB = "198.18.9.2";
// Both servers listen on this one port, and both scans probe it.
constexpr std::int64_t port = 7826;

// The redirect keeps the output of the ip commands out of the printed figures. The result is true
// only when std::system reports status zero, so a failing command and a shell that cannot start
// both count as failure.
bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Two namespaces and a veth pair named after the process id, so two runs at once do not collide.
// ok is set only by the constructor; the destructor removes whatever was made.
struct Namespaces {
  Namespaces() {
    const std::string id = std::to_string(::getpid());
    a = "kbenchA" + id;
    b = "kbenchB" + id;
    const std::string va = "kbva" + id, vb = "kbvb" + id;
    // The && chain stops at the first failing step and leaves the later ones undone. The
    // namespaces that were made are still deleted by the destructor.
    ok = run("ip netns add " + a) && run("ip netns add " + b) &&
         run("ip link add " + va + " type veth peer name " + vb) &&
         run("ip link set " + va + " netns " + a) && run("ip link set " + vb + " netns " + b) &&
         run("ip -n " + a + " addr add " + addressA + "/24 dev " + va) &&
         run("ip -n " + b + " addr add " + addressB + "/24 dev " + vb) &&
         run("ip -n " + a + " link set " + va + " up") && run("ip -n " + b + " link set " + vb + " up");
  }
  // This runs whether or not creation succeeded, and its failures are ignored. Deleting a
  // namespace also removes the veth end that was moved into it, which takes its peer with it.
  ~Namespaces() {
    run("ip netns del " + a);
    run("ip netns del " + b);
  }
  bool ok = false;
  std::string a, b;
};

// The setns call changes only the temporary thread, so the loop is started from inside it and the
// caller's thread stays in its own namespace. join() makes sure entered is final before it is
// read.
bool startLoopIn(CoreLoop& loop, const std::string& netns) {
  bool entered = false;
  std::thread([&] {
    // ip netns add leaves a handle for each named namespace under this directory. O_CLOEXEC keeps
    // the descriptor out of the children that std::system starts.
    const int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (entered) loop.start();
  }).join();
  return entered;
}

// Runs the coroutine on the loop's context and blocks the caller until it finishes. The use_future
// adapter makes get() rethrow anything the coroutine threw.
template <class T>
T await(CoreLoop& loop, std::function<boost::asio::awaitable<T>()> body) {
  return boost::asio::co_spawn(loop.context(), std::move(body), boost::asio::use_future).get();
}

using testing::SilentUi;

// A core with its server (the discovery routes) and its three workers.
struct Instance {
  // Nothing runs here; the loop, the server and the workers come up only in start.
  Instance(std::string alias, std::int64_t timeout) : alias(std::move(alias)), timeout(timeout) {}

  // The order matters. The loop must be running inside the namespace before the server is made on
  // it, and the IsolateController reads the server's settings state, so it comes after the server.
  // The result is false only when the namespace could not be entered.
  bool start(const std::string& netns) {
    if (!startLoopIn(loop, netns)) return false;
    identity = generateSecurityContext();
    // One figure serves as both the client time-out and the discovery time-out. With an empty
    // localIps list the server is told of no local addresses of its own.
    server = std::make_unique<testing::TestServer>(
        loop, testing::TestServerOptions{.alias = alias,
                                         .port = port,
                                         .identity = identity,
                                         .clientTimeoutMs = timeout,
                                         .discoveryTimeout = timeout,
                                         .bindAddress = "0.0.0.0",
                                         .randomAlias = "Random",
                                         .localIps = [] { return std::vector<std::string>{}; }});
    // The uuid alias + "-id" is also given to initialSyncState below, so the routes and the
    // workers report the same device id.
    routes = server->addDiscoveryRoutes(ReceiveDiscoveryDependencies{
        .flow = &peerFlow,
        .deviceUuid = [id = alias + "-id"] { return id; },
        .deviceInfo =
            [] {
              return DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
            },
    });
    server->start();
    isolates = std::make_unique<IsolateController>(
        loop.context().get_executor(), DiscoveryEnvironment{},
        ParentIsolateState::initial(initialSyncState(alias + "-id", identity,
                                                     DeviceInfoResult{DeviceType::desktop, "Linux"},
                                                     *server->settings().state(), {})));
    return true;
  }
  // Blocks until the setup action has been dispatched on the loop.
  void startWorkers() {
    await<bool>(loop, [this]() -> boost::asio::awaitable<bool> {
      KESTROW_AWAIT(isolates->dispatch(IsolateSetupAction{}));
      co_return true;
    });
  }
  // An instance whose start failed never ran its loop and has nothing to tear down. The workers
  // are disposed on the loop thread first, then the server is stopped, then the loop.
  ~Instance() {
    if (!loop.running()) return;
    loop.callSync([&] {
      if (isolates) isolates->dispatch(IsolateDisposeAction{});
    });
    if (server) server->stop();
    loop.stop();
  }

  std::string alias;
  std::int64_t timeout;
  // Members are destroyed in reverse order, so isolates, routes and server go before the loop they
  // were made on.
  CoreLoop loop;
  StoredSecurityContext identity;
  SilentUi ui;
  // Built from ui, so it must be declared after ui.
  PeerRouteFlow peerFlow{ui};
  std::unique_ptr<testing::TestServer> server;
  std::shared_ptr<ReceiveDiscoveryRoutes> routes;
  std::unique_ptr<IsolateController> isolates;
};

// The time covers both dispatching the scan on A's loop and draining the stream to its end. found
// receives the number of items the stream yielded.
long long scanMillis(Instance& a, std::size_t& found) {
  const auto start = std::chrono::steady_clock::now();
  auto stream = a.loop.callSync([&] {
    return a.isolates->dispatch(IsolateInterfaceHttpDiscoveryAction{addressA, port, false});
  });
  found = await<std::size_t>(a.loop, [stream]() -> boost::asio::awaitable<std::size_t> {
    std::size_t count = 0;
    while (co_await stream->next()) ++count;
    co_return count;
  });
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The argument is the time-out in ms. std::atoll yields 0 for text that is not a number.
  const std::int64_t timeout = argc > 1 ? std::atoll(argv[1]) : 500;
  LogRoot::setThreshold(LogLevel::severe);
  // Without root, or without namespaces further down, the program prints why and exits with 0, so
  // an unprivileged run does not count as a failure.
  if (::geteuid() != 0) {
    std::puts("discovery: needs root inside scripts/in-loopback-netns.sh; nothing measured");
    return 0;
  }
  Namespaces namespaces;
  if (!namespaces.ok) {
    std::puts("discovery: cannot create network namespaces here; nothing measured");
    return 0;
  }
  // Both instances use the same port; they do not clash because each lives in its own namespace.
  Instance a("Bench A", timeout), b("Bench B", timeout);
  if (!a.start(namespaces.a) || !b.start(namespaces.b)) {
    std::puts("discovery: cannot enter the namespaces; nothing measured");
    return 0;
  }

  // Multicast: B listens; A's workers start, and A's listener announces as soon as it is bound.
  b.startWorkers();
  // The clock starts after B's workers are up, so the figure covers only A's start-up and the
  // first announcement heard.
  const auto listenStart = std::chrono::steady_clock::now();
  std::promise<long long> heard;
  auto heardFuture = heard.get_future();
  a.startWorkers();
  Subscription subscription = a.loop.callSync([&] {
    return a.isolates->state()->multicastDiscovery->receiveFromIsolate->subscribe(
        [&, done = false](const Device&) mutable {
          if (done) return;
          done = true;
          heard.set_value(
              std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - listenStart).count());
        });
  });
  if (heardFuture.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
    fmt::print("discovery: workers started to first peer heard by multicast: {} ms\n", heardFuture.get());
  } else {
    std::puts("discovery: no peer heard by multicast within 10 s");
  }
  // The callback refers to heard and listenStart by reference, so it is detached on A's loop
  // thread before those go out of scope.
  a.loop.callSync([&] { subscription.reset(); });

  std::size_t found = 0;
  const long long withPeer = scanMillis(a, found);
  fmt::print("discovery: full /24 scan, one peer answering, time-out {} ms: {} ms ({} found)\n", timeout,
             withPeer, found);
  // With B's server stopped, the second scan measures the path where every probe waits for its
  // time-out.
  b.server->stop();
  const long long silent = scanMillis(a, found);
  fmt::print("discovery: full /24 scan, nobody answering, time-out {} ms: {} ms ({} found)\n", timeout,
             silent, found);
  return 0;
}
