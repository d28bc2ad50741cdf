#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <string>
#include <vector>

#include "core/features/chat/chat_controller.h"
#include "core/features/home/home_tab_switch.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/runtime/event_bus_util.h"

namespace kestrow {

// What the peer routes and the program around the core (files opened with it, a second start, a
// drop) do to the send selection, the chats and the home tabs. Lives on the core loop.
class SelectionEffects final : public PeerRouteEffects {
 public:
  // `fireEvent` reaches the screens that listen for pairings and chat texts.
  SelectionEffects(boost::asio::any_io_executor executor, HomeTabSwitch& tabs,
                   SelectedSendingFilesNotifier& selection, SendNotifier& sender, ChatController& chats,
                   std::function<void(AnyEvent)> fireEvent)
      : _executor(std::move(executor)),
        _tabs(tabs),
        _selection(selection),
        _sender(sender),
        _chats(chats),
        _fireEvent(std::move(fireEvent)) {}

  // The paths join the send selection; the send tab shows when something was added, or always when
  // `alwaysShowSend`. Returns at once; a path that cannot be added is logged. `done`, when given, runs
  // on the core loop once the batch is in the selection (or failed).
  void addPathsToSelection(std::vector<std::string> paths, bool alwaysShowSend,
                           std::function<void()> done = {});

  boost::asio::awaitable<void> addChatDevice(Device device) override;
  boost::asio::awaitable<bool> addChatMessage(nlohmann::json msgInfo, ChatTextOrigin origin) override;
  void changeToSendTab() override;
  boost::asio::awaitable<void> onDeviceTap(Device device) override;
  boost::asio::awaitable<bool> loadSelectionFromArgs(std::vector<std::string> args) override;
  bool sendSelectionEmpty() override;
  boost::asio::awaitable<void> startSendSession(Device device) override;
  void pairedByShownCode(const std::string& peerId) override;
  void pairedByPasswordCode() override;
  void chatMessageStored() override;

 private:
  boost::asio::any_io_executor _executor;
  HomeTabSwitch& _tabs;
  SelectedSendingFilesNotifier& _selection;
  SendNotifier& _sender;
  ChatController& _chats;
  std::function<void(AnyEvent)> _fireEvent;
};

}  // namespace kestrow
