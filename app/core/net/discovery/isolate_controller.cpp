/*
 * Drives the three discovery workers from the core loop. Setup starts them and publishes their
 * connectors in the state. Each request takes an id from the shared IdProvider and goes out
 * through a connector. Answers come back on that connector's broadcast and are filtered by the id:
 * a scan yields a stream of devices that closes on the worker's done message, and a target probe
 * yields one device or none. Every sync action copies the held SyncState, changes some fields and
 * hands it to PublishSyncStateAction.
 */
#include "core/net/discovery/isolate_controller.h"

#include "core/net/discovery/discovery_isolates.h"
#include "core/runtime/logger.h"

namespace kestrow {

// Log text; the target connector is shown only as present, with a fixed text, or as null.
std::string toString(const ParentIsolateState& state) {
  return "ParentIsolateState(syncState: " + toString(state.syncState) +
         ", httpTargetDiscovery: " + (state.httpTargetDiscovery ? "Instance of 'IsolateConnector'" : "null") +
         ")";
}

IsolateController::IsolateController(boost::asio::any_io_executor mainExecutor,
                                     DiscoveryEnvironment environment, ParentIsolateState initial)
    : Notifier<ParentIsolateState>(std::move(initial)),
      _mainExecutor(std::move(mainExecutor)),
      _environment(std::move(environment)) {}

// Only the scan connector is checked, since all three are published together at the end.
boost::asio::awaitable<void> IsolateController::dispatch(IsolateSetupAction) {
  // The workers live as long as the process; a second setup would orphan the running ones.
  if (state()->httpScanDiscovery) co_return;
  // Called once per start, so each worker gets the state and log threshold held at the moment it
  // is started.
  auto initialData = [this] { return InitialData{state()->syncState, LogRoot::threshold()}; };
  auto scan = co_await startIsolate<HttpScanAnswer, HttpScanRequest>(
      httpScanIsolateName, setupHttpScanDiscoveryIsolate(_environment), initialData());
  auto target = co_await startIsolate<HttpTargetAnswer, HttpTargetRequest>(
      httpTargetIsolateName, setupHttpTargetDiscoveryIsolate(_environment), initialData());
  auto multicast = co_await startIsolate<MulticastAnswer, MulticastRequest>(
      multicastIsolateName, setupMulticastDiscoveryIsolate(_environment), initialData());
  // One update sets all three connectors, so observers see either none or all of them.
  update([&](ParentIsolateState& next) {
    next.httpScanDiscovery = std::move(scan);
    next.httpTargetDiscovery = std::move(target);
    next.multicastDiscovery = std::move(multicast);
  });
}

// The connectors remain in the state, so a later IsolateSetupAction finds httpScanDiscovery and
// returns without starting anything.
void IsolateController::dispatch(IsolateDisposeAction) {
  const auto current = state();
  if (current->httpScanDiscovery) current->httpScanDiscovery->isolate->kill();
  if (current->httpTargetDiscovery) current->httpTargetDiscovery->isolate->kill();
  if (current->multicastDiscovery) current->multicastDiscovery->isolate->kill();
}

void IsolateController::dispatch(IsolateSendMulticastAnnouncementAction) {
  const auto current = state();
  if (!current->multicastDiscovery) throw IsolateStateError("multicastDiscovery is not initialized");
  // No syncState is attached, so the worker performs only the announcement.
  current->multicastDiscovery->sendToIsolate(MulticastRequest{std::nullopt, MulticastAnnouncementRequest{}});
}

AsyncStreamPtr<Device> IsolateController::dispatch(IsolateInterfaceHttpDiscoveryAction action) {
  return sendTaskAndListenStream(HttpInterfaceScanTask{action.networkInterface, action.port, action.https});
}

AsyncStreamPtr<Device> IsolateController::dispatch(IsolateFavoriteHttpDiscoveryAction action) {
  return sendTaskAndListenStream(HttpFavoriteScanTask{std::move(action.favorites), action.https});
}

AsyncStreamPtr<Device> IsolateController::sendTaskAndListenStream(HttpScanTask task) {
  const auto current = state();
  if (!current->httpScanDiscovery) throw IsolateStateError("httpScanDiscovery is not initialized");
  // Copied, so the listener and the posted send keep working with this connector whatever the
  // state later holds.
  const HttpScanConnector connector = *current->httpScanDiscovery;
  const std::int64_t id = _ids.next();
  auto devices = std::make_shared<AsyncStream<Device>>(_mainExecutor);
  auto subscription = std::make_shared<Subscription>();
  *subscription =
      connector.receiveFromIsolate->subscribe([id, devices, subscription](const HttpScanAnswer& answer) {
        // All scans share one broadcast; with scans 3 and 4 running at once, each listener keeps
        // only the answers with its own id.
        if (answer.id != id) return;
        if (answer.done) {
          devices->close();
          // The listener holds the shared subscription that holds the listener; resetting it on
          // done frees both.
          subscription->reset();  // ends the cycle listener -> subscription -> listener
        } else if (answer.data) {
          devices->add(*answer.data);
        }
      });
  // Sent after this step, so the subscription above is in place before any answer can arrive.
  postTo(_mainExecutor, [connector, request = HttpScanRequest{
                                        std::nullopt, IsolateTask<HttpScanTask>{id, std::move(task)}}] {
    // The request is captured by value and sent on a later turn of the core loop.
    connector.sendToIsolate(request);
  });
  // The stream is returned at once and empty; devices are added as answers arrive.
  return devices;
}

boost::asio::awaitable<std::optional<Device>> IsolateController::dispatch(
    IsolateTargetHttpDiscoveryAction action) {
  // Checked before the coroutine starts: the failure is immediate, and nothing is sent.
  const auto current = state();
  if (!current->httpTargetDiscovery) throw IsolateStateError("httpTargetDiscovery is not initialized");
  // The id is drawn here, synchronously, before awaitTarget's coroutine first runs.
  return awaitTarget(*current->httpTargetDiscovery, _ids.next(), std::move(action));
}

boost::asio::awaitable<std::optional<Device>> IsolateController::awaitTarget(
    HttpTargetConnector connector, std::int64_t id, IsolateTargetHttpDiscoveryAction action) {
  auto answers = std::make_shared<AsyncStream<std::optional<Device>>>(_mainExecutor);
  // The subscription is a local of the coroutine frame, so listening ends when the coroutine
  // finishes or is destroyed.
  Subscription subscription =
      connector.receiveFromIsolate->subscribe([id, answers](const HttpTargetAnswer& answer) {
        if (answer.id == id) answers->add(answer.data);
      });
  postTo(_mainExecutor,
         [connector, request = HttpTargetRequest{
                         std::nullopt, IsolateTask<HttpTargetTask>{
                                           id, HttpTargetTask{action.ip, action.port, action.https}}}] {
           connector.sendToIsolate(request);
         });
  auto answer = co_await answers->next();
  // An ended stream with no answer and an answer carrying no device both give nullopt.
  co_return answer ? *answer : std::nullopt;
}

void IsolateController::dispatch(const IsolateSyncSettingsAction& action) {
  // The same pattern is used in each sync action: copy the full held state, overwrite only this
  // action's fields, then publish the whole state.
  SyncState next = state()->syncState;
  next.multicastGroup = action.multicastGroup;
  next.discoveryTimeout = action.discoveryTimeout;
  dispatch(PublishSyncStateAction{std::move(next)});
}

void IsolateController::dispatch(const IsolateSyncDeviceInfoAction& action) {
  SyncState next = state()->syncState;
  next.deviceInfo = action.deviceInfo;
  dispatch(PublishSyncStateAction{std::move(next)});
}

void IsolateController::dispatch(const IsolateSyncSecurityContextAction& action) {
  SyncState next = state()->syncState;
  next.securityContext = action.securityContext;
  dispatch(PublishSyncStateAction{std::move(next)});
}

void IsolateController::dispatch(const IsolateSyncServerStateAction& action) {
  SyncState next = state()->syncState;
  next.alias = action.alias;
  next.port = action.port;
  next.protocol = action.protocol;
  next.serverRunning = action.serverRunning;
  next.download = action.download;
  dispatch(PublishSyncStateAction{std::move(next)});
}

// Each request carries the state and an empty task, so workers adopt it without doing any work.
// Workers not started yet receive nothing here, but they take the stored state when they start.
void IsolateController::dispatch(const PublishSyncStateAction& action) {
  const auto current = state();
  if (current->httpScanDiscovery)
    current->httpScanDiscovery->sendToIsolate(HttpScanRequest{action.syncState, {}});
  if (current->httpTargetDiscovery) {
    current->httpTargetDiscovery->sendToIsolate(HttpTargetRequest{action.syncState, {}});
  }
  if (current->multicastDiscovery) {
    current->multicastDiscovery->sendToIsolate(MulticastRequest{action.syncState, {}});
  }
  // The state is stored only after it has been sent, so the sends above compare nothing and always
  // go out.
  update([&](ParentIsolateState& next) { next.syncState = action.syncState; });
}

}  // namespace kestrow
