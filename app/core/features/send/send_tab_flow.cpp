/*
 * Drives the send tab on the core loop: a scan when no device is known, sending the selection to a
 * tapped device, send modes, favourites, rescans and selection deletes behind a confirm dialog.
 * Each handler reads the current snapshot from the shared notifier. Taps are serialised through
 * _tapMark, which holds the generation of the state a running tap began on, and scans are
 * serialised through _scanning. Dialogs are awaited, so a handler resumes only once the user has
 * answered.
 */
#include "core/features/send/send_tab_flow.h"

#include <algorithm>
#include <exception>

#include "core/features/send/send_tab_routes.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& log() {
  return Logger::named("SendTab");
}

}  // namespace

boost::asio::awaitable<void> SendTabFlow::init() {
  // A scan starts only when no device is known and none is running. _scanning is reset after a
  // failed scan too, since the catch swallows the failure, so a later shown() can scan again.
  if (!_state.state()->devices.empty() || _scanning) co_return;
  _scanning = true;
  try {
    auto scan = _services.smartScan();
    co_await std::move(scan);
  } catch (const std::exception& e) {
    log().warning("The first scan of the send tab failed", e.what());
  }
  _scanning = false;
}

boost::asio::awaitable<void> SendTabFlow::shown() {
  auto scan = init();
  co_await std::move(scan);
}

boost::asio::awaitable<void> SendTabFlow::onDeviceTap(Device device, bool checkFirst) {
  const auto state = _state.state();
  // A tap on the same generation as a running one returns at once. A state with a newer generation
  // accepts taps again, even while the earlier tap still runs.
  if (_tapMark && *_tapMark == state->generation) co_return;
  _tapMark = state->generation;
  // Clears the mark only if it still holds this tap's generation. So a tap started on generation 1
  // that ends after a tap on generation 2 began leaves mark 2 in place.
  const auto release = [this, generation = state->generation] {
    if (_tapMark == generation) _tapMark.reset();
  };
  // The mark is freed before the notice, so the no-files dialog does not keep the tab busy.
  if (state->selection->empty()) {
    release();
    // A peer that paired by scanning this device's code arrives here without a check: nothing to say.
    if (device.scanTime <= 0 || checkFirst) {
      auto shown = awaitDialog(_ui, sendRoutes::noFilesDialog.str());
      co_await std::move(shown);
    }
    co_return;
  }
  try {
    bool reachable = true;
    // Without checkFirst the device counts as reachable and the session starts at once.
    if (checkFirst) {
      auto beat = _services.heartbeat(device);
      reachable = co_await std::move(beat);
    }
    if (reachable) {
      auto session = _services.startSession(state->selection, std::move(device));
      co_await std::move(session);
    } else {
      _ui.showToast(_services.text("connection.error"));
    }
  } catch (const std::exception& e) {
    // The send page shows what went wrong with a session; here it only must not keep the tab busy.
    log().warning("Sending to a device failed", e.what());
  }
  // Reached after a finished session, the unreachable toast or a caught failure alike.
  release();
}

boost::asio::awaitable<void> SendTabFlow::tapTile(Device tile) {
  const auto state = _state.state();
  // The tile must still match the device found at its address in id, fingerprint and port. A tile
  // whose peer now answers on another port is ignored.
  const Device* found = state->devices.find(tile.ip);
  if (found == nullptr || found->id != tile.id || found->fingerprint != tile.fingerprint ||
      found->port != tile.port) {
    log().info("A tap on a device that is no longer found is ignored");
    co_return;
  }
  // Sends to the stored device rather than to the tile's copy, and requires a heartbeat first.
  auto tap = onDeviceTap(*found, true);
  co_await std::move(tap);
}

boost::asio::awaitable<void> SendTabFlow::onTapSendMode(SendMode mode) {
  // Link mode only opens the web share and leaves the stored send mode unchanged.
  if (mode == SendMode::link) {
    _services.openWebShare(*_state.state()->selection);
    co_return;
  }
  _services.setSendMode(mode);
  // Any mode other than multiple drops every running session.
  if (mode != SendMode::multiple) _services.clearAllSessions();
}

boost::asio::awaitable<void> SendTabFlow::onFavouriteToggle(Device device) {
  const auto state = _state.state();
  const FavoriteDevice* favourite = findDevice(state->favourites, device);
  // Not yet a favourite: the edit dialog opens in add mode with the device filled in. Otherwise
  // the user is asked whether to delete it, and it is removed by fingerprint.
  if (!favourite) {
    auto edit =
        awaitDialog(_ui, sendRoutes::favoriteEditDialog, FavoriteEditArgs{.device = std::move(device)});
    co_await std::move(edit);
    co_return;
  }
  auto ask = awaitDialog(_ui, sendRoutes::favoriteDeleteDialog.str(),
                         nlohmann::json{{"favorite", nlohmann::json(toJson(*favourite))}});
  const nlohmann::json answer = co_await std::move(ask);
  // Any answer other than JSON true, null or false included, keeps the favourite.
  if (answer == true) _services.removeFavorite(device.fingerprint);
}

void SendTabFlow::selectIp(const std::string& ip) {
  log().info("selectIpVoidCallback:ip = " + ip);
  // An empty address rereads the own addresses and starts no rescan.
  if (ip.empty()) {
    _services.rereadAddresses();
    return;
  }
  const auto state = _state.state();
  if (state->currentIp != ip) {
    _state.update([&](SendTabState& next) { next.currentIp = ip; });
  }
  // Copies the known devices before rescanFrom forgets them, newest scan first. The stable sort
  // keeps map order among equal scan times.
  std::vector<Device> known;
  known.reserve(state->devices.size());
  for (const auto& entry : state->devices) known.push_back(entry.second);
  std::stable_sort(known.begin(), known.end(),
                   [](const Device& a, const Device& b) { return a.scanTime > b.scanTime; });
  _services.rescanFrom(ip, known);
  _services.offerToChats(known);
}

boost::asio::awaitable<bool> SendTabFlow::confirmDelete(bool deleteAll) {
  auto ask = awaitDialog(_ui, sendRoutes::delDialog.str(), nlohmann::json{{"deleteAll", deleteAll}});
  const nlohmann::json answer = co_await std::move(ask);
  co_return answer == true;
}

boost::asio::awaitable<void> SendTabFlow::removeItem(std::size_t index) {
  auto confirm = confirmDelete(false);
  if (!co_await std::move(confirm)) co_return;
  // The index is checked again after the dialog; an index now out of range removes nothing.
  if (index < _state.state()->selection->size()) _services.removeSelected(index);
}

boost::asio::awaitable<void> SendTabFlow::removeFromList(std::size_t index) {
  // The size is taken before the dialog: removing index 0 from a list of one item also closes the
  // page.
  const std::size_t before = _state.state()->selection->size();
  auto confirm = confirmDelete(false);
  if (!co_await std::move(confirm)) co_return;
  if (index >= _state.state()->selection->size()) co_return;
  _services.removeSelected(index);
  if (before == 1) _ui.closePage(sendRoutes::selectedFilesPage);
}

boost::asio::awaitable<bool> SendTabFlow::clearSelection(bool closeList) {
  auto confirm = confirmDelete(true);
  // A declined confirm returns false and leaves both the selection and the page as they are.
  if (!co_await std::move(confirm)) co_return false;
  _services.clearSelection();
  if (closeList) _ui.closePage(sendRoutes::selectedFilesPage);
  co_return true;
}

void SendTabFlow::add() {
  // The desktop offers three sources, so the add button asks which one.
  _ui.showDialog(sendRoutes::addFileDialog, nlohmann::json::object(), [this](const nlohmann::json& answer) {
    // The answer is a PickSource index. 0 picks files, 1 a folder and 2 a record; 3, -1, null or a
    // string do nothing.
    if (!answer.is_number_integer()) return;
    const int source = answer.get<int>();
    if (source >= 0 && source <= static_cast<int>(PickSource::record)) pick(static_cast<PickSource>(source));
  });
}

void SendTabFlow::pick(PickSource source) {
  _pick.pick(source);
}

void SendTabFlow::onEvent(const AnyEvent& event) {
  // Each event closes only its own pairing page; any other event is ignored.
  if (event.name == events::closeQrDialog) {
    _ui.closePage(sendRoutes::sendQrCodePage);
  } else if (event.name == events::closeCodeSendPage) {
    _ui.closePage(sendRoutes::sendPasswordCodePage);
  }
}

}  // namespace kestrow
