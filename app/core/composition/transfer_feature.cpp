/*
 * Assembles sending and receiving. AppSendPorts and AppReceivePorts adapt the network, store,
 * progress, selection, sender and chat holders to what the sender and the receive controller ask
 * for. TransferFeature builds both port sets, lets TransferOptions wrap either one through a
 * decorator, and hands the result to the sender and to a ReceiveFeature. Send and receive events
 * go to the global event bus through fireOnBus. Building the ReceiveFeature installs the receive
 * controller's routes on the server.
 */
#include "core/composition/transfer_feature.h"

#include "core/net/http/http_request.h"
#include "core/runtime/event_bus_util.h"

namespace kestrow {
namespace {

// A plain function, so it can serve directly as the flows' fireEvent callback.
void fireOnBus(AnyEvent event) {
  EventBusUtil::getInstance().fire(std::move(event));
}

}  // namespace

ReceiveFeature::ReceiveFeature(ReceiveFeatureDeps deps, const Clock& clock, ReceiveOptions options)
    : _flow(deps.ui, deps.tabs, std::move(deps.fireEvent)),
      _controller(std::make_shared<ReceiveController>(deps.server, deps.settings, deps.ports, _flow,
                                                      deps.pool, deps.executor, clock, options)) {
  // The server gets an installer built from the shared controller, so the routes use this same
  // instance.
  deps.server.addRouteInstaller(ReceiveController::installer(_controller));
}

std::vector<FavoriteDevice> AppReceivePorts::favorites() {
  return *_deps.favorites.state();
}

bool AppReceivePorts::fingerprintProven(const HttpRequest& request, const std::string& fingerprint) {
  const auto& presented = request.peerFingerprint();
  // True only when the request carries a non-empty peer fingerprint equal to the expected one. A
  // missing or empty fingerprint never matches, even an empty expected value.
  return presented && !presented->empty() && *presented == fingerprint;
}

void AppReceivePorts::addReceiveHistory(const AddHistoryEntryAction& entry) {
  _deps.history.dispatch(entry);
}

void AppReceivePorts::setProgress(const std::string& fileId, const std::string& sessionId, double progress) {
  _deps.progress.setProgress(fileId, sessionId, progress);
}

void AppReceivePorts::removeProgress(const std::string& sessionId) {
  _deps.progress.removeSession(sessionId);
}

void AppReceivePorts::setReceiveSelection(const std::vector<FileDto>& files) {
  _deps.selection.setFiles(files);
}

std::string AppReceivePorts::defaultDestination() {
  return _deps.documentsDir.string();
}

std::string AppReceivePorts::cacheDirectory() {
  return _deps.cacheDir.string();
}

std::shared_ptr<const HttpClient> AppReceivePorts::discoveryClient() {
  return _deps.network.clients()->discoveryClient;
}

std::vector<SendSessionState> AppReceivePorts::sendSessions() {
  std::vector<SendSessionState> sessions;
  // Only the session values are copied, without their keys, in the map's iteration order.
  for (const auto& [id, session] : *_deps.sender.state()) sessions.push_back(session);
  return sessions;
}

void AppReceivePorts::cancelSendSessionByReceiver(const std::string& sessionId) {
  _deps.sender.cancelSessionByReceiver(sessionId);
}

void AppReceivePorts::sendFileMsg(const std::string& path, const std::string& fileName,
                                  const Device& sender) {
  // One system-clock reading serves as both the message id and its send time; the injected clock
  // is not used here.
  const std::int64_t now = Clock::system().nowMillis();
  MsgInfo message;
  message.uuid = sender.id;
  message.alias = sender.alias;
  message.id = now;
  message.sendTime = now;
  message.isRead = 0;
  message.msgType = MsgInfo::file;
  message.msg = path;
  message.isSendSuccess = 1;
  message.isMine = 1;
  message.ip = sender.ip;
  message.deviceModel = sender.deviceModel;
  message.deviceType = chatDeviceTypeCode(sender.deviceType);
  message.fileName = fileName;
  _deps.chats.recordReceivedFile(sender, std::move(message));
}

std::shared_ptr<const HttpClient> AppSendPorts::transferClient() {
  return _network.clients()->transferClient;
}

std::shared_ptr<const HttpClient> AppSendPorts::discoveryClient() {
  return _network.clients()->discoveryClient;
}

Device AppSendPorts::ownDevice() {
  return *_network.ownDevice().state();
}

std::optional<std::string> AppSendPorts::deviceUuid() {
  return _network.deviceUuid();
}

SendMode AppSendPorts::sendMode() {
  return _settings.state()->sendMode;
}

void AppSendPorts::setProgress(const std::string& fileId, const std::string& sessionId, double progress) {
  _progress.setProgress(fileId, sessionId, progress);
}

void AppSendPorts::removeProgress(const std::string& sessionId) {
  _progress.removeSession(sessionId);
}

void AppSendPorts::removeAllProgress() {
  _progress.removeAllSessions();
}

void AppSendPorts::addSendHistory(const AddSendHistoryEntryAction& entry) {
  _history.dispatch(entry);
}

void AppSendPorts::clearSelection() {
  _selection.dispatch(ClearSelectionAction{});
}

// The sender uses the decorated send ports when the option returns some, and the plain ports
// otherwise.
TransferFeature::TransferFeature(TransferFeatureDeps deps, TransferOptions options)
    : _sendSelection(SelectedSendingFilesNotifier::standardHooks({})),
      _sendPorts(deps.network, *deps.store.settings, _progress, *deps.store.sendHistory, _sendSelection),
      _decoratedSendPorts(options.decorateSendPorts ? options.decorateSendPorts(_sendPorts) : nullptr),
      _sendFlow(deps.ui, deps.tabs, fireOnBus),
      _sender(deps.executor, _decoratedSendPorts ? *_decoratedSendPorts : _sendPorts, _sendFlow),
      _receivePorts(AppReceivePortsDeps{.favorites = *deps.store.favorites,
                                        .history = *deps.store.receiveHistory,
                                        .progress = _progress,
                                        .selection = _receiveSelection,
                                        .network = deps.network,
                                        .sender = _sender,
                                        .chats = deps.chats,
                                        .documentsDir = deps.documentsDir,
                                        .cacheDir = deps.cacheDir}),
      _effects(deps.executor, deps.tabs, _sendSelection, _sender, deps.chats, fireOnBus) {
  // The receive decorator runs in the body, after _receivePorts is built. If no decorator is
  // given, the plain ports are used.
  if (options.decorateReceivePorts) _decoratedPorts = options.decorateReceivePorts(_receivePorts);
  // Built last, so it receives whichever receive ports were chosen above. It uses the system clock
  // and the receive options.
  _receive = std::make_unique<ReceiveFeature>(
      ReceiveFeatureDeps{.executor = deps.executor,
                         .server = deps.network.server(),
                         .settings = *deps.store.settings,
                         .ports = _decoratedPorts ? *_decoratedPorts : _receivePorts,
                         .ui = deps.ui,
                         .tabs = deps.tabs,
                         .pool = _pool,
                         .fireEvent = fireOnBus},
      Clock::system(), options.receive);
}

TransferFeature::~TransferFeature() = default;

}  // namespace kestrow
