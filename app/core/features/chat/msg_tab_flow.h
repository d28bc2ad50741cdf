#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/features/chat/chat_controller.h"
#include "core/features/chat/msg_tab_state.h"
#include "core/features/history/file_reveal_port.h"
#include "core/features/send/send_tab_ports.h"
#include "core/i18n/translations.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/runtime/event_bus_util.h"
#include "core/runtime/subscription.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// What the message tab works with; everything lives on the core loop and outlives the tab.
struct MsgTabDeps {
  boost::asio::any_io_executor executor;
  UiPort& ui;
  ChatController& chats;
  SendNotifier& sender;
  SelectedSendingFilesNotifier& selection;
  SendTabPickPort& pick;
  std::shared_ptr<FileRevealPort> reveal;
  EventBusUtil& bus;
  std::function<std::vector<Device>()> nearbyDevices;
  std::function<Device()> ownDevice;
  // Asks every nearby device again and scans the chosen subnet (the pull to refresh).
  std::function<boost::asio::awaitable<void>()> refreshDevices;
  // Records a click of the tab's code button.
  std::function<void()> codeButtonClicked;
  std::function<std::shared_ptr<const Translations>()> texts;
  const Clock& clock;
};

// The message tab: which chat is open, sending texts and files to its device, re-sending, deleting
// and the dialogs of the tab. One per tab; runs on the core loop from `start` to `dispose`. The
// coroutines use the flow until they end: keep it alive while they run.
class MsgTabFlow : public Notifier<MsgTabState>, public std::enable_shared_from_this<MsgTabFlow> {
 public:
  explicit MsgTabFlow(MsgTabDeps deps);
  ~MsgTabFlow() override;

  // Follows the chats and the tab's four events, then merges the nearby devices (getList).
  void start();
  void dispose();

  // Merges the nearby devices into the chats and opens the first chat, read when on screen.
  void getList();
  // Marks the open chat read when on screen (opening the first when none is open).
  void refreshData();
  // A tap on a chat: opens it and marks it read.
  void selectChat(const std::string& uuid);
  // Whether the person can see the tab: the chat tab shown, no page over the home page, the window
  // shown and not minimised. Texts count as read only then: coming back to the open chat reads it,
  // and a text into it meanwhile arrives unread. Off until the view says so.
  void setOnScreen(bool onScreen);
  // The "scroll to unread" event: the device list goes to the first chat with unread messages.
  void scrollToUnread();

  // The Send button and the return key: the text (untrimmed) to the open chat, then the selection.
  void sendMessage(const std::string& text);
  // The failure button of a message written here.
  void reSendMsg(std::int64_t messageId);
  void openFile(const std::string& path);
  void pick(PickSource source);
  // A text was copied from a message.
  void copiedToClipboard();

  boost::asio::awaitable<void> delDeviceItem(std::string uuid);
  boost::asio::awaitable<void> deleteMessage(std::int64_t messageId);
  boost::asio::awaitable<void> onRefresh();
  boost::asio::awaitable<void> showCode();
  boost::asio::awaitable<void> showReport();

  // A text written here, as it is sent to the peer.
  MsgInfo ownText(const std::string& text) const;

 private:
  class ChatFiles;

  void publish(std::string selected);
  // The text, when there is one, and then the files, to the chat `uuid` as one send.
  boost::asio::awaitable<void> sendToChat(std::string uuid, std::optional<MsgInfo> message,
                                          std::vector<CrossFile> files, bool clearInput);
  boost::asio::awaitable<SendNotifier::MessageDelivery> postMsg(std::string uuid, MsgInfo message,
                                                                bool clearInput);
  // `pin`: the peer's PIN the person gave for the text of the same send.
  boost::asio::awaitable<void> sendFileMsg(std::string uuid, std::vector<CrossFile> files,
                                           std::optional<std::int64_t> replaces,
                                           std::optional<std::string> pin);
  void spawn(boost::asio::awaitable<void> task);
  std::string text(std::string_view key) const;

  MsgTabDeps _deps;
  bool _mounted = true;
  bool _onScreen = false;
  Subscription _chatsSubscription;
  Subscription _busSubscription;
};

}  // namespace kestrow
