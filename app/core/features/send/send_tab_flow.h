#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "core/features/send/send_tab_ports.h"
#include "core/features/send/send_tab_state.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/notifier.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// What the send tab does: send to a tapped device, change how it sends, keep favourites, rescan, and
// edit the selection with the user's confirmation. Used on the core loop only.
class SendTabFlow {
 public:
  SendTabFlow(UiPort& ui, SendTabServices& services, SendTabPickPort& pick, Notifier<SendTabState>& state)
      : _ui(ui), _services(services), _pick(pick), _state(state) {}

  // The tab's first build: a scan when no device is known yet and none runs.
  boost::asio::awaitable<void> init();
  // The tab became the current home tab. The tab is built once, and its first scan may have ended
  // (its subnet fallback runs only while this tab shows) while the person was on another tab: coming
  // back to this tab with no device known scans again.
  boost::asio::awaitable<void> shown();

  // Sends the selection to `device`. Taps are handled one at a time: while one runs (a session lasts
  // until its last upload), further taps on the same tab state do nothing; a new state (new scan
  // results, a changed selection) takes taps again. `checkFirst`: the peer must answer its heartbeat.
  boost::asio::awaitable<void> onDeviceTap(Device device, bool checkFirst);
  // A tap on a tile: only a device that is among the found ones, as found, is sent to.
  boost::asio::awaitable<void> tapTile(Device tile);
  boost::asio::awaitable<void> onTapSendMode(SendMode mode);
  boost::asio::awaitable<void> onFavouriteToggle(Device device);

  // The scan button: from this address, or with an empty one, after reading the addresses again. A
  // scan from an address also hands the devices found so far to the chat list.
  void selectIp(const std::string& ip);

  // Selection edits, each after the user confirmed it.
  boost::asio::awaitable<void> removeItem(std::size_t index);
  // From the selected-files page, which closes when its last item went.
  boost::asio::awaitable<void> removeFromList(std::size_t index);
  // True when the selection was cleared; the selected-files page closes then when `closeList`.
  boost::asio::awaitable<bool> clearSelection(bool closeList = false);
  // The add button: picks at once from a single source, else asks which one.
  void add();
  void pick(PickSource source);
  void editText(std::size_t index) { _pick.editText(index); }
  void showFileInfo(std::size_t index) { _pick.showFileInfo(index); }

  // The pairing pages (and the help they were opened from) close once a peer paired.
  void onEvent(const AnyEvent& event);

  std::optional<std::uint64_t> tapMark() const { return _tapMark; }

 private:
  boost::asio::awaitable<bool> confirmDelete(bool deleteAll);

  UiPort& _ui;
  SendTabServices& _services;
  SendTabPickPort& _pick;
  Notifier<SendTabState>& _state;
  // The generation of the state a running tap started on.
  std::optional<std::uint64_t> _tapMark;
  bool _scanning = false;
};

}  // namespace kestrow
