/*
 * Builds the entry routines of the scan, probe and multicast discovery workers. Each routine
 * captures its own copy of the environment and, once started on its worker, defines a per-message
 * handler and passes it to setupChildIsolateHelper. That helper creates the worker's
 * IsolateContainer from the start state, runs the optional start step, then reads the core loop's
 * messages in order. A message may carry a new sync state, which is dispatched to the container,
 * and a task, which runs detached so a long scan does not delay later messages. Answers travel
 * back through `send`.
 */
#include "core/net/discovery/discovery_isolates.h"

#include "core/net/discovery/http_scan_discovery_service.h"
#include "core/net/discovery/http_target_discovery_service.h"
#include "core/net/discovery/isolate_container.h"
#include "core/net/discovery/multicast_service.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// The handler gets the container by reference; the detached task keeps it alive by holding the
// shared pointer.
template <class T>
using Handler = std::function<boost::asio::awaitable<void>(IsolateContainer&, T data)>;
using InitStep = std::function<boost::asio::awaitable<void>(IsolateContainer&)>;

// The common body of every worker: its own container with the start state, the optional start
// step, the ready line, then each message handled as it arrives without waiting for earlier ones.
template <class T>
boost::asio::awaitable<void> setupChildIsolateHelper(std::string name, Handler<T> handler,
                                                     InitialData initialData,
                                                     AsyncStreamPtr<SendToIsolateData<T>> receiveFromMain,
                                                     InitStep init, DiscoveryEnvironment environment) {
  // This is the worker's executor, because the helper is awaited inside the entry routine running
  // on the worker.
  auto executor = co_await boost::asio::this_coro::executor;
  // Held by a shared pointer so that detached handlers can outlive this loop and still use the
  // container.
  auto container =
      std::make_shared<IsolateContainer>(executor, std::move(environment), initialData.syncState);
  // The start step finishes before the first message is read, so the multicast listener is running
  // before any announcement request is handled.
  if (init) co_await init(*container);
  Logger::named("ChildIsolateMain")
      .info("Child isolate is ready: " + name + " (logLevel: " + logLevelName(initialData.logLevel) + ")");
  // next() yields nothing only once the stream is closed and drained, which ends the worker's
  // routine.
  while (auto message = co_await receiveFromMain->next()) {
    // The sync state is dispatched before the same message's task is spawned.
    if (message->syncState) container->sync().dispatch(UpdateSyncStateAction{*message->syncState});
    if (message->data) {
      // The task is not awaited, so tasks overlap; the handler is copied and the data moved into
      // the spawned routine.
      spawnDetached(
          executor,
          [container, handler, data = std::move(*message->data)]() { return handler(*container, data); },
          name);
    }
  }
}

}  // namespace

IsolateEntry<HttpScanAnswer, HttpScanRequest> setupHttpScanDiscoveryIsolate(
    DiscoveryEnvironment environment) {
  // The environment is captured by value, so each started worker works on its own copy.
  return [environment](AsyncStreamPtr<HttpScanRequest> receiveFromMain,
                       std::function<void(HttpScanAnswer)> send,
                       InitialData initialData) -> boost::asio::awaitable<void> {
    Handler<IsolateTask<HttpScanTask>> handler =
        [send](IsolateContainer& container, IsolateTask<HttpScanTask> task) -> boost::asio::awaitable<void> {
      try {
        auto& service = container.httpScanDiscovery();
        AsyncStreamPtr<Device> devices;
        // The task is either a subnet scan for one interface address or a scan of the favourite
        // list.
        if (const auto* subnet = std::get_if<HttpInterfaceScanTask>(&task.data)) {
          devices = service.getStream(subnet->networkInterface, subnet->port, subnet->https);
        } else {
          const auto& favorites = std::get<HttpFavoriteScanTask>(task.data);
          devices = service.getFavoriteStream(favorites.favorites, favorites.https);
        }
        // Each device goes out as a non-final answer tagged with the task id, so the core loop can
        // match it to its request.
        while (auto device = co_await devices->next())
          send(HttpScanAnswer{task.id, false, std::move(*device)});
      } catch (const std::exception& e) {
        // A failure is only logged; devices already sent stay sent.
        Logger::named("ChildIsolateMain")
            .severe(std::string("Error in ") + httpScanIsolateName + ": " + e.what(), e.what());
      }
      // The end marker goes out whatever happened, so a scan never stays marked as running.
      send(HttpScanAnswer{task.id, true, std::nullopt});
    };
    co_await setupChildIsolateHelper<IsolateTask<HttpScanTask>>(httpScanIsolateName, handler, initialData,
                                                                receiveFromMain, nullptr, environment);
  };
}

IsolateEntry<HttpTargetAnswer, HttpTargetRequest> setupHttpTargetDiscoveryIsolate(
    DiscoveryEnvironment environment) {
  return [environment](AsyncStreamPtr<HttpTargetRequest> receiveFromMain,
                       std::function<void(HttpTargetAnswer)> send,
                       InitialData initialData) -> boost::asio::awaitable<void> {
    Handler<IsolateTask<HttpTargetTask>> handler =
        [send](IsolateContainer& container,
               IsolateTask<HttpTargetTask> task) -> boost::asio::awaitable<void> {
      // Stays empty if anything throws, and the answer is still sent, so every task gets exactly
      // one answer.
      std::optional<Device> device;
      try {
        const auto service = container.httpTargetDiscovery();
        auto probe = service.discover(task.data.ip, task.data.port, task.data.https);
        device = co_await std::move(probe);
      } catch (const std::exception& e) {
        Logger::named("ChildIsolateMain")
            .severe(std::string("Error in ") + httpTargetIsolateName + ": " + e.what(), e.what());
      }
      // With no device found, the answer carries the task id and an empty device.
      send(HttpTargetAnswer{task.id, std::move(device)});
    };
    co_await setupChildIsolateHelper<IsolateTask<HttpTargetTask>>(httpTargetIsolateName, handler, initialData,
                                                                  receiveFromMain, nullptr, environment);
  };
}

IsolateEntry<MulticastAnswer, MulticastRequest> setupMulticastDiscoveryIsolate(
    DiscoveryEnvironment environment) {
  return [environment](AsyncStreamPtr<MulticastRequest> receiveFromMain,
                       std::function<void(MulticastAnswer)> send,
                       InitialData initialData) -> boost::asio::awaitable<void> {
    // The multicast worker is the only one of the three with a start step.
    InitStep init = [send](IsolateContainer& container) -> boost::asio::awaitable<void> {
      // The forwarder captures the stream and `send` by value, so both live as long as it runs.
      auto devices = container.multicastDiscovery().startListener();
      // Forward every device heard without holding up the worker's start.
      spawnDetached(
          container.executor(),
          [devices, send]() -> boost::asio::awaitable<void> {
            while (auto device = co_await devices->next()) send(std::move(*device));
          },
          multicastIsolateName);
      // Without a co_await or co_return, this lambda would not be a coroutine and could not return
      // an awaitable.
      co_return;
    };
    // The request's content is ignored: each request triggers one announcement, and this handler
    // sends no answer.
    Handler<MulticastAnnouncementRequest> handler =
        [](IsolateContainer& container, MulticastAnnouncementRequest) -> boost::asio::awaitable<void> {
      co_await container.multicastDiscovery().sendAnnouncement();
    };
    co_await setupChildIsolateHelper<MulticastAnnouncementRequest>(multicastIsolateName, handler, initialData,
                                                                   receiveFromMain, init, environment);
  };
}

}  // namespace kestrow
