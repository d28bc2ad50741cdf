/*
 * Carries out what the peer routes ask of the send selection, the chats, the home tabs and the
 * event bus. addPathsToSelection spawns a detached coroutine on the core loop. That coroutine
 * loads the paths through loadSelectionFromArgs, logs the selection size, may switch to the send
 * tab, then calls done. The other methods forward to the chat controller, the send notifier, the
 * tab switch or the fireEvent callback.
 */
#include "core/composition/peer_route_effects.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <stdexcept>

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& peerRouteEffectsLog() {
  return Logger::named("SelectionEffects");
}

}  // namespace

void SelectionEffects::addPathsToSelection(std::vector<std::string> paths, bool alwaysShowSend,
                                           std::function<void()> done) {
  boost::asio::co_spawn(
      _executor,
      [this, paths = std::move(paths), alwaysShowSend,
       done = std::move(done)]() mutable -> boost::asio::awaitable<void> {
        // added stays false when loading throws, so a failure still reaches the log, the tab
        // decision and done.
        bool added = false;
        try {
          auto load = loadSelectionFromArgs(std::move(paths));
          added = co_await std::move(load);
        } catch (const std::exception& e) {
          peerRouteEffectsLog().warning("Adding files to the selection failed", e.what());
        }
        peerRouteEffectsLog().info("The send selection holds " + std::to_string(_selection.state()->size()) +
                                   " files");
        // For example, if every path is rejected and alwaysShowSend is false, no tab switch
        // happens, but done still runs.
        if (added || alwaysShowSend) changeToSendTab();
        if (done) done();
      },
      boost::asio::detached);
}

// A device that paired with this one by its QR code stands first in the chats.
boost::asio::awaitable<void> SelectionEffects::addChatDevice(Device device) {
  // The device goes in as a one-element list.
  _chats.addDevice({std::move(device)}, true);
  co_return;
}

boost::asio::awaitable<bool> SelectionEffects::addChatMessage(nlohmann::json msgInfo, ChatTextOrigin origin) {
  auto received = _chats.receiveText(std::move(msgInfo), std::move(origin));
  co_return co_await std::move(received);
}

void SelectionEffects::changeToSendTab() {
  _tabs.showTab(HomeTab::send);
}

boost::asio::awaitable<void> SelectionEffects::onDeviceTap(Device device) {
  auto start = startSendSession(std::move(device));
  co_await std::move(start);
}

boost::asio::awaitable<bool> SelectionEffects::loadSelectionFromArgs(std::vector<std::string> args) {
  // A named action: g++ 12 destroys a temporary aggregate inside a co_await expression twice.
  LoadSelectionFromArgsAction action{std::move(args)};
  auto result = co_await _selection.dispatch(std::move(action));
  // The dispatch yields a pair; only its second member, whether something was added, is returned.
  co_return result.second;
}

bool SelectionEffects::sendSelectionEmpty() {
  return _selection.state()->empty();
}

// A device that paired with us while we show the code (or that we tapped) gets the current selection.
boost::asio::awaitable<void> SelectionEffects::startSendSession(Device device) {
  // The selection is copied, so later changes to it leave this session alone. An empty selection
  // starts nothing.
  std::vector<CrossFile> files = *_selection.state();
  if (files.empty()) co_return;
  auto session = _sender.startSession(false, std::move(files), std::move(device));
  co_await std::move(session);
}

void SelectionEffects::pairedByShownCode(const std::string& peerId) {
  // The peer id travels in the event's std::any payload; the other two events carry an empty one.
  _fireEvent(AnyEvent{events::closeQrDialog, std::any(peerId)});
}

void SelectionEffects::pairedByPasswordCode() {
  _fireEvent(AnyEvent{events::closeCodeSendPage, {}});
}

void SelectionEffects::chatMessageStored() {
  _fireEvent(AnyEvent{events::refreshChatPage, {}});
}

}  // namespace kestrow
