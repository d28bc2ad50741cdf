/*
 * Runs the web share page. On start it subscribes to server and network state. After startDelay it
 * restarts the server without TLS, shares the page's files and carries over the running share's
 * auto-accept and PIN. Every delayed or asynchronous step captures a weak pointer and the
 * generation current when it was scheduled, so a disposal, a newer start or a back navigation
 * makes it do nothing. Back restores the server from the settings after leaveDelay, while dispose
 * restarts it with TLS at once. refresh rebuilds the published state from the phase and the
 * server's share and publishes only changes.
 */
#include "core/features/webshare/web_share_page_vm.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/net/http/readable_error.h"
#include "core/runtime/logger.h"
#include "core/util/url.h"

namespace kestrow {

namespace {

const Logger& log() {
  // Every log line of this file goes under this one name.
  return Logger::named("WebSharePage");
}

}  // namespace

WebSharePageVm::WebSharePageVm(WebSharePageDeps deps, std::vector<CrossFile> files)
    : _deps(std::move(deps)), _files(std::move(files)) {}

WebSharePageVm::~WebSharePageVm() = default;

std::string WebSharePageVm::shareUrl(const std::string& ip, std::int64_t port) {
  return "http://" + ip + ":" + std::to_string(port);
}

std::string WebSharePageVm::qrData(const std::string& url, const std::optional<std::string>& pin) {
  if (!pin) return url;
  // The PIN is encoded as a query value so it stays one parameter. Without a PIN the bare URL is
  // the QR data.
  return url + "/?pin=" + encodeQueryComponent(*pin);
}

std::optional<std::string> WebSharePageVm::devicePicture(const std::string& deviceInfo) {
  // Order decides when a label names several systems: one naming both macOS and iOS maps to mac,
  // since macOS comes first. The substring search is case-sensitive.
  static const std::pair<const char*, const char*> systems[] = {
      {"macOS", "mac"}, {"Android", "android"}, {"iOS", "ios"}, {"Windows", "windows"}};
  for (const auto& [name, picture] : systems) {
    if (deviceInfo.find(name) != std::string::npos) return std::string(picture);
  }
  return std::nullopt;
}

void WebSharePageVm::start() {
  // A second start, or a start after dispose, does nothing, so the subscriptions are made only
  // once.
  if (_started || _disposed) return;
  _started = true;
  auto weak = weak_from_this();
  // The callbacks hold only weak pointers, so they do not keep the view model alive, and a change
  // after it is destroyed is ignored.
  _serverSubscription = _deps.server.serverState().subscribe([weak](const auto&) {
    if (auto self = weak.lock()) self->refresh();
  });
  _networkSubscription = _deps.network.subscribe([weak](const auto&) {
    if (auto self = weak.lock()) self->refresh();
  });
  runStartSequence();
}

void WebSharePageVm::runStartSequence() {
  // What the running share carries over to the new one: its auto-accept and its PIN.
  std::optional<bool> autoAccept;
  std::optional<std::string> pin;
  // Read now, before the delayed restart, so the values come from the share that is still running.
  if (const auto& state = *_deps.server.serverState().state(); state && state->webSendState) {
    autoAccept = state->webSendState->autoAccept;
    pin = state->webSendState->pin;
  }
  setPhase(WebSharePhase::initializing);
  // The new generation overtakes any earlier start still waiting. A later back or dispose
  // overtakes this one in turn.
  const auto generation = ++_generation;
  _deps.scheduler(startDelay, [weak = weak_from_this(), generation, autoAccept, pin] {
    if (auto self = weak.lock()) self->finishStart(generation, autoAccept, pin);
  });
}

void WebSharePageVm::finishStart(std::uint64_t generation, std::optional<bool> autoAccept,
                                 std::optional<std::string> pin) {
  // A disposal, back navigation or newer start since scheduling bumped the generation, so this
  // start is dropped.
  if (_disposed || generation != _generation) return;
  try {
    const auto settings = _deps.settings.state();
    // https false: the share is served over plain http on the port from the settings.
    _deps.server.restartServer(settings->alias, false, settings->port);
    _deps.server.initializeWebSend(_files);
    if (autoAccept) _deps.server.setWebSendAutoAccept(*autoAccept);
    // Unlike auto-accept, the PIN is passed even when none was carried over.
    _deps.server.setWebSendPin(pin);
    setPhase(WebSharePhase::running);
  } catch (const std::exception& e) {
    log().warning("Starting the web share failed", e.what());
    setPhase(WebSharePhase::error, ReadableError::of(e));
  }
}

void WebSharePageVm::onLifecycle(AppLifecycleState state) {
  if (_disposed) return;
  switch (state) {
    case AppLifecycleState::resumed:
      log().info("App is in the foreground");
      // Only a return to the foreground acts; the other states are just logged.
      checkInForeground();
      break;
    case AppLifecycleState::inactive:
      log().info("App is inactive");
      break;
    case AppLifecycleState::hidden:
      log().info("App is hidden");
      break;
    case AppLifecycleState::paused:
      log().info("App is in the background");
      break;
    case AppLifecycleState::detached:
      log().info("App is detached");
      break;
  }
}

void WebSharePageVm::checkInForeground() {
  // Before start there is nothing to check, and while stopping the back navigation handles the
  // server.
  if (!_started || _phase == WebSharePhase::stopping) return;
  const auto generation = _generation;
  auto check = [](std::weak_ptr<WebSharePageVm> weak,
                  std::uint64_t generation) -> boost::asio::awaitable<void> {
    auto self = weak.lock();
    if (!self) co_return;
    bool alive = false;
    try {
      // The heartbeat asks over plain http, since the share runs without TLS.
      auto heartbeat = self->_deps.server.checkServerState(false);
      alive = co_await std::move(heartbeat);
    } catch (const std::exception& e) {
      // A failed heartbeat leaves alive false, so it is treated like a dead server.
      log().info(std::string("Heartbeat of the own server failed: ") + e.what());
    }
    // Nothing to do when the page went away or moved on meanwhile.
    if (alive || self->_disposed || generation != self->_generation ||
        self->_phase == WebSharePhase::stopping) {
      co_return;
    }
    // A dead server gets the full start sequence again, which carries over auto-accept and PIN
    // from whatever share state is left.
    self->runStartSequence();
  };
  boost::asio::co_spawn(_deps.executor, check(weak_from_this(), generation), boost::asio::detached);
}

void WebSharePageVm::back(std::function<void()> leave) {
  if (_disposed || _phase == WebSharePhase::stopping) return;
  // Stopping is set first, so foreground checks and further back presses stop acting.
  setPhase(WebSharePhase::stopping);
  const auto generation = ++_generation;
  auto weak = weak_from_this();
  // Two waits follow: the server is restored after leaveDelay, then leave runs after another
  // leaveDelay. The captured this is used only after weak.lock succeeds.
  _deps.scheduler(leaveDelay, [this, weak, generation, leave = std::move(leave)]() mutable {
    auto self = weak.lock();
    if (!self || _disposed || generation != _generation) return;
    try {
      _deps.server.restartServerFromSettings();
    } catch (const std::exception& e) {
      // A restore failure is only logged, and leave is still scheduled, so the page still leaves.
      log().warning("Restoring the server failed", e.what());
    }
    _deps.scheduler(leaveDelay, [weak, leave = std::move(leave)] {
      // This second wait checks only that the object still exists, not the generation or disposal.
      if (weak.lock() && leave) leave();
    });
  });
}

void WebSharePageVm::dispose() {
  if (_disposed) return;
  _disposed = true;
  // Bumping the generation turns any pending start, restore or foreground restart into a no-op.
  ++_generation;
  _serverSubscription.reset();
  _networkSubscription.reset();
  // A page that never started never touched the server, so nothing is restored.
  if (!_started) return;
  // Without TLS only while the page is shown: back to HTTPS, and no share, whatever the settings say.
  try {
    const auto settings = _deps.settings.state();
    // The exception is logged and swallowed, so disposal does not throw from here.
    _deps.server.restartServer(settings->alias, true, settings->port);
  } catch (const std::exception& e) {
    log().warning("Restarting the server after the web share failed", e.what());
  }
}

void WebSharePageVm::toggleAutoAccept() {
  const auto& state = *_deps.server.serverState().state();
  // Flips the server's current value, not the page's copy. Nothing happens without a running
  // share.
  if (_disposed || !state || !state->webSendState) return;
  _deps.server.setWebSendAutoAccept(!state->webSendState->autoAccept);
}

void WebSharePageVm::accept(const std::string& sessionId) {
  // After dispose the page no longer answers browsers.
  if (!_disposed) _deps.server.acceptWebSendRequest(sessionId);
}

void WebSharePageVm::decline(const std::string& sessionId) {
  if (!_disposed) _deps.server.declineWebSendRequest(sessionId);
}

void WebSharePageVm::setPhase(WebSharePhase phase, std::optional<std::string> errorText) {
  _phase = phase;
  // Each phase change clears the error text unless one is given.
  _errorText = std::move(errorText);
  refresh();
}

void WebSharePageVm::refresh() {
  WebSharePageState next;
  next.phase = _phase;
  next.errorText = _errorText;
  const auto& server = *_deps.server.serverState().state();
  if (server && server->webSendState) {
    const auto& share = *server->webSendState;
    next.hasShare = true;
    next.autoAccept = share.autoAccept;
    next.pin = share.pin;
    // One address per local IP, each with the server's current port. wifi is false when no
    // isWifiIp check was given.
    for (const auto& ip : _deps.network.state()->localIps) {
      WebShareAddress address;
      address.ip = ip;
      address.url = shareUrl(ip, server->port);
      address.qrData = qrData(address.url, share.pin);
      address.wifi = _deps.isWifiIp && _deps.isWifiIp(ip);
      next.addresses.push_back(std::move(address));
    }
    for (const auto& [id, session] : share.sessions) {
      // A session that still holds a response handler is waiting for an answer.
      WebShareRequest request{session.sessionId, session.deviceInfo, session.ip,
                              session.responseHandler != nullptr, devicePicture(session.deviceInfo)};
      if (request.waiting) ++next.pendingRequests;
      next.requests.push_back(std::move(request));
    }
    // Any session, whether waiting or downloading, counts as a transfer in progress.
    next.transferInProgress = !next.requests.empty();
  }
  // An equal state is not published again, so server changes that alter nothing shown cause no
  // page update.
  if (!(next == *state())) setState(std::move(next));
}

}  // namespace kestrow
