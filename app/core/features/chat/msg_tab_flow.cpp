/*
 * Drives the message tab: it mirrors the ChatController's list into its own state along with the
 * selected chat, tells the controller which chat is open on screen, and sends texts and files to
 * the selected chat. start subscribes to chat changes and to bus events, then loads the list;
 * dispose ends both subscriptions and clears the open chat. Sends run as spawned coroutines that
 * hold the flow alive. A text goes first and the files follow with the PIN it used. Each outcome
 * is recorded through recordOwnMessage, directly for texts and through ChatFiles for each file.
 */
#include "core/features/chat/msg_tab_flow.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "core/features/chat/chat_routes.h"
#include "core/features/pairing/pairing_routes.h"
#include "core/net/files/cross_file_converters.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& msgTabFlowLogger() {
  return Logger::named("MsgTab");
}

}  // namespace

// Records one file message per accepted file of a transfer started from a chat, in that chat. For a
// re-send the failed message stays until the new attempt has an outcome, which replaces it.
class MsgTabFlow::ChatFiles final : public SendFileObserver {
 public:
  // `replaces` is the id of the failed message being sent again; it is none for a new send.
  ChatFiles(MsgTabDeps deps, std::string uuid, std::optional<std::int64_t> replaces)
      : _deps(std::move(deps)), _uuid(std::move(uuid)), _replaces(replaces) {}

  // Called once per file as it ends; with no path the message text is empty and the selection is
  // left alone.
  void fileEnded(const std::optional<std::string>& path, const std::string& fileName,
                 bool delivered) override {
    const Device own = _deps.ownDevice();
    MsgInfo message;
    message.uuid = own.id;
    message.alias = own.alias;
    // For example, three files ending at millisecond 1000 get ids 1000, 1001 and 1002.
    message.id = _deps.clock.nowMillis();
    // Two files ending in one millisecond stay two messages.
    if (message.id <= _lastId) message.id = _lastId + 1;
    _lastId = message.id;
    message.sendTime = message.id;
    message.isRead = 1;
    message.msgType = MsgInfo::file;
    message.msg = path.value_or("");
    message.isSendSuccess = delivered ? 1 : 0;
    // isMine 0 is what this code gives to messages written here; reSendMsg looks for that value.
    message.isMine = 0;
    message.ip = own.ip;
    message.deviceModel = own.deviceModel;
    message.deviceType = chatDeviceTypeCode(own.deviceType);
    message.fileName = fileName;
    // The failed message is removed when the first file of the new attempt ends, and only then;
    // later files are only added.
    if (_replaces) {
      _deps.chats.deleteMsgInfo(_uuid, *_replaces);
      _replaces.reset();
    }
    _deps.chats.recordOwnMessage(_uuid, std::move(message));
    // A delivered file leaves the selection so it is not sent again; one that failed stays for
    // another try.
    if (delivered && path) removeFromSelection(*path);
  }

 private:
  void removeFromSelection(const std::string& path) {
    _deps.selection.dispatch(RemoveSelectedFileAction{.index = std::nullopt, .path = path});
  }

  MsgTabDeps _deps;
  std::string _uuid;
  std::optional<std::int64_t> _replaces;
  std::int64_t _lastId = 0;
};

MsgTabFlow::MsgTabFlow(MsgTabDeps deps)
    : Notifier<MsgTabState>(MsgTabState{.chats = deps.chats.published()}), _deps(std::move(deps)) {}

MsgTabFlow::~MsgTabFlow() = default;

void MsgTabFlow::start() {
  // Every change of the chat list publishes again with the current selection, which drops a chat
  // deleted meanwhile.
  _chatsSubscription = _deps.chats.subscribe([this](const auto&) { publish(state()->selected); });
  auto executor = _deps.executor;
  // Bus events are posted onto the executor; the alive flag and `_mounted` skip events that come
  // after the flow is gone or disposed.
  _busSubscription =
      _deps.bus.listener([executor](Task task) { boost::asio::post(executor, std::move(task)); },
                         [this, alive = aliveFlag()](const AnyEvent& event) {
                           if (!*alive || !_mounted) return;
                           if (event.name == events::refreshChatPage) {
                             refreshData();
                           } else if (event.name == events::scrollToUnread) {
                             scrollToUnread();
                           } else if (event.name == events::refreshChatDevices) {
                             publish(state()->selected);
                           } else if (event.name == events::closeQrDialog) {
                             _deps.ui.closePage(pairingRoutes::myCodeDialog.id.str());
                             // Bumping scrollRevision makes the screen scroll to the top even when
                             // scrollRow was already 0.
                             update([](MsgTabState& s) {
                               s.scrollRow = 0;
                               ++s.scrollRevision;
                             });
                           }
                         });
  getList();
}

void MsgTabFlow::dispose() {
  _mounted = false;
  // An empty id means no chat is open, so texts arriving later stay unread.
  _deps.chats.setOpenChat("");
  _chatsSubscription.reset();
  _busSubscription.reset();
}

void MsgTabFlow::publish(std::string selected) {
  MsgTabState next = *state();
  next.chats = _deps.chats.state();
  // A chat deleted elsewhere is no longer open.
  if (!selected.empty() && !next.chats->find(selected)) selected.clear();
  next.selected = std::move(selected);
  // The open chat is told to the controller on every publish, even when the state turns out equal,
  // and only while the tab is on screen.
  _deps.chats.setOpenChat(_onScreen ? next.selected : std::string());
  // An equal state is not set again, so listeners are not notified for nothing.
  if (next == *state()) return;
  setState(std::move(next));
}

void MsgTabFlow::getList() {
  // With keepOnline false, every chat whose device is not among those nearby turns offline.
  _deps.chats.addDevice(_deps.nearbyDevices(), false);
  const auto chats = _deps.chats.state();
  if (chats->chats.empty()) {
    publish("");
    return;
  }
  // Any earlier selection gives way to the first chat; that chat is marked read only while the tab
  // is on screen.
  const std::string first = chats->chats.front()->uuid;
  if (_onScreen) _deps.chats.readAllMsg(first);
  publish(first);
}

// Also heard after every text stored: a text into the open chat stays unread while the person is
// elsewhere.
void MsgTabFlow::refreshData() {
  std::string selected = state()->selected;
  const auto chats = _deps.chats.state();
  // With nothing selected, the first chat is taken.
  if (selected.empty() && !chats->chats.empty()) selected = chats->chats.front()->uuid;
  if (_onScreen && !selected.empty()) _deps.chats.readAllMsg(selected);
  publish(std::move(selected));
}

void MsgTabFlow::setOnScreen(bool onScreen) {
  // Ignored while unmounted or when nothing changes.
  if (!_mounted || onScreen == _onScreen) return;
  _onScreen = onScreen;
  const std::string selected = state()->selected;
  if (_onScreen && !selected.empty()) _deps.chats.readAllMsg(selected);
  _deps.chats.setOpenChat(_onScreen ? selected : std::string());
}

void MsgTabFlow::selectChat(const std::string& uuid) {
  // An unknown id is ignored; a chat picked by the person is marked read even when the tab is not
  // on screen.
  if (!_deps.chats.state()->find(uuid)) return;
  _deps.chats.readAllMsg(uuid);
  publish(uuid);
}

void MsgTabFlow::scrollToUnread() {
  const int index = _deps.chats.state()->unreadIndex;
  if (index < 0) return;
  update([index](MsgTabState& s) {
    s.scrollRow = index;
    ++s.scrollRevision;
  });
}

MsgInfo MsgTabFlow::ownText(const std::string& text) const {
  const Device own = _deps.ownDevice();
  MsgInfo message;
  message.uuid = own.id;
  message.alias = own.alias;
  message.id = _deps.clock.nowMillis();
  message.sendTime = message.id;
  message.isRead = 1;
  message.msgType = MsgInfo::text;
  message.msg = text;
  // postMsg overwrites isSendSuccess with the real outcome before the message is recorded.
  message.isSendSuccess = 1;
  message.isMine = 0;
  message.ip = own.ip;
  message.deviceModel = own.deviceModel;
  message.deviceType = chatDeviceTypeCode(own.deviceType);
  return message;
}

void MsgTabFlow::sendMessage(const std::string& text) {
  const auto files = _deps.selection.state();
  if (text.empty() && files->empty()) {
    _deps.ui.showToast(this->text("supplement.no_content_hint"));
    return;
  }
  const ChatModel* chat = state()->selectedChat();
  if (!chat) return;
  std::optional<MsgInfo> message;
  if (!text.empty()) message = ownText(text);
  // The files are a copy of the selection taken now; clearInput true lets the input clear once the
  // peer answers.
  spawn(sendToChat(chat->uuid, std::move(message), *files, true));
}

// The text and then the files, as one send: a peer that asks for its PIN is asked once for both. The
// files go with the PIN the text went with, and a PIN dialog closed for the text ends the send. Sent
// side by side, each would ask at once, and one Cancel would leave the other prompt (and the files'
// send page) behind.
boost::asio::awaitable<void> MsgTabFlow::sendToChat(std::string uuid, std::optional<MsgInfo> message,
                                                    std::vector<CrossFile> files, bool clearInput) {
  std::optional<std::string> pin;
  if (message) {
    auto posting = postMsg(uuid, std::move(*message), clearInput);
    const SendNotifier::MessageDelivery outcome = co_await std::move(posting);
    // Closing the PIN dialog for the text also cancels the files.
    if (outcome.pinCancelled) co_return;
    pin = outcome.pin;
  }
  if (files.empty()) co_return;
  auto sending = sendFileMsg(std::move(uuid), std::move(files), std::nullopt, std::move(pin));
  co_await std::move(sending);
}

// Only own, undelivered messages of the selected chat can be sent again.
void MsgTabFlow::reSendMsg(std::int64_t messageId) {
  const ChatModel* chat = state()->selectedChat();
  if (!chat) return;
  const auto found = std::find_if(chat->msgLists.begin(), chat->msgLists.end(), [&](const MsgInfo& m) {
    return m.id == messageId && m.isMine == 0 && m.isSendSuccess == 0;
  });
  if (found == chat->msgLists.end()) return;
  MsgInfo message = *found;
  if (message.isFile()) {
    // A file message without a path has nothing to send again.
    if (message.msg.empty()) return;
    // The old message's id is passed as `replaces`, and no PIN is given.
    spawn(sendFileMsg(chat->uuid, {CrossFileConverters::fileToCrossFile(message.msg)}, message.id,
                      std::nullopt));
    return;
  }
  // The id is kept, so recordOwnMessage replaces the failed entry; the send time is new, and the
  // input is not cleared.
  message.sendTime = _deps.clock.nowMillis();
  message.isSendSuccess = 1;
  message.isRead = 1;
  spawn(sendToChat(chat->uuid, std::move(message), {}, false));
}

// The message is recorded when the peer has answered: shown then with its outcome, which also
// decides whether the peer shows as online. The text goes to the chat's own port and scheme, pinned
// to its certificate when that is known.
boost::asio::awaitable<SendNotifier::MessageDelivery> MsgTabFlow::postMsg(std::string uuid, MsgInfo message,
                                                                          bool clearInput) {
  const auto chat = _deps.chats.getChatWithId(uuid);
  // With the chat gone, nothing is sent or recorded.
  if (!chat) co_return SendNotifier::MessageDelivery{};
  const Device peer = chat->toDevice();
  std::string body = message.toJson().dump();
  auto send = _deps.sender.sendMessage(std::move(body), peer);
  const SendNotifier::MessageDelivery outcome = co_await std::move(send);
  // The input clears only after the peer has answered, and only while the tab is mounted.
  if (clearInput && _mounted) {
    update([](MsgTabState& s) { ++s.clearInputRevision; });
  }
  message.isSendSuccess = outcome.delivered ? 1 : 0;
  // A peer that answered is there, even when the text did not go (its PIN dialog was closed).
  _deps.chats.recordOwnMessage(uuid, std::move(message), outcome.peerAnswered);
  co_return outcome;
}

boost::asio::awaitable<void> MsgTabFlow::sendFileMsg(std::string uuid, std::vector<CrossFile> files,
                                                     std::optional<std::int64_t> replaces,
                                                     std::optional<std::string> pin) {
  const auto chat = _deps.chats.getChatWithId(uuid);
  if (!chat) co_return;
  // The observer holds its own copy of the dependencies and ends up recording into the chat with
  // this id.
  auto observer = std::make_shared<ChatFiles>(_deps, uuid, replaces);
  auto session = _deps.sender.startSession(false, std::move(files), chat->toDevice(), true,
                                           std::move(observer), std::move(pin));
  co_await std::move(session);
}

void MsgTabFlow::openFile(const std::string& path) {
  // An empty path is ignored.
  if (path.empty()) return;
  _deps.reveal->revealFile(path);
}

void MsgTabFlow::copiedToClipboard() {
  _deps.ui.showToast(text("general.copiedToClipboard"));
}

void MsgTabFlow::pick(PickSource source) {
  _deps.pick.pick(source);
}

boost::asio::awaitable<void> MsgTabFlow::delDeviceItem(std::string uuid) {
  auto asked =
      awaitDialog(_deps.ui, std::string(chatRoutes::delMsgRecordDialog.name()), {{"wholeChat", true}});
  const auto answer = co_await std::move(asked);
  // Only an answer of true deletes. Any other answer, or a flow unmounted meanwhile, does nothing;
  // after a deletion the first remaining chat is selected.
  if (!_mounted || answer != true) co_return;
  _deps.chats.deleteChat(uuid);
  const auto chats = _deps.chats.state();
  publish(chats->chats.empty() ? std::string() : chats->chats.front()->uuid);
}

boost::asio::awaitable<void> MsgTabFlow::deleteMessage(std::int64_t messageId) {
  const std::string uuid = state()->selected;
  if (uuid.empty()) co_return;
  auto asked =
      awaitDialog(_deps.ui, std::string(chatRoutes::delMsgRecordDialog.name()), {{"wholeChat", false}});
  const auto answer = co_await std::move(asked);
  if (!_mounted || answer != true) co_return;
  _deps.chats.deleteMsgInfo(uuid, messageId);
  // refreshData selects again, falling back to the first chat, and marks the chat read while the
  // tab is on screen.
  refreshData();
}

boost::asio::awaitable<void> MsgTabFlow::onRefresh() {
  try {
    auto refresh = _deps.refreshDevices();
    co_await std::move(refresh);
  } catch (const std::exception& e) {
    // A failed refresh is only logged; the list is still reloaded if the tab is mounted.
    msgTabFlowLogger().warning("Refreshing the devices failed", e.what());
  }
  if (_mounted) getList();
}

boost::asio::awaitable<void> MsgTabFlow::showCode() {
  // The click callback is optional and runs before the dialog opens.
  if (_deps.codeButtonClicked) _deps.codeButtonClicked();
  const bool hasFiles = !_deps.selection.state()->empty();
  auto shown = awaitDialog(_deps.ui, pairingRoutes::myCodeDialog, MyCodeDialogArgs{.hasFiles = hasFiles});
  co_await std::move(shown);
}

boost::asio::awaitable<void> MsgTabFlow::showReport() {
  auto shown = awaitDialog(_deps.ui, std::string(chatRoutes::reportDialog.name()));
  co_await std::move(shown);
}

void MsgTabFlow::spawn(boost::asio::awaitable<void> task) {
  boost::asio::co_spawn(_deps.executor, std::move(task),
                        [self = shared_from_this()](std::exception_ptr error) {
                          if (!error) return;
                          try {
                            std::rethrow_exception(error);
                          } catch (const std::exception& e) {
                            msgTabFlowLogger().warning("Sending from the chat failed", e.what());
                          }
                        });
}

std::string MsgTabFlow::text(std::string_view key) const {
  return std::string(_deps.texts()->text(key));
}

}  // namespace kestrow
