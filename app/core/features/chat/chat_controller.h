#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/features/chat/chat_list_state.h"
#include "core/features/chat/chat_store_worker.h"
#include "core/model/device.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/runtime/clock.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// The one way in which chats and messages change. Holds the chats in memory in chat order with
// their unread counters, which are recomputed after every change, and writes the chats that changed
// to the chat store behind each change. Lives on the core loop.
class ChatController : public Notifier<ChatListState> {
 public:
  // `ownUuid` is this device's id: it never becomes a chat.
  ChatController(boost::asio::any_io_executor executor, std::shared_ptr<ChatStoreWorker> store,
                 std::string ownUuid, const Clock& clock = Clock::system());
  ~ChatController() override;

  // Reads the stored chats (getChatList). A store that cannot be read leaves the list empty for now:
  // it is read again after a pause, 1 s doubling up to a minute, and its chats are merged in then. The
  // controller may go while it waits: it then ends without touching it.
  // Until the stored chats are read, what memory holds of a chat may be only part of it, so nothing is
  // written over what is stored: changes are held in memory and merged into the stored chats once
  // read, the messages and chats deleted meanwhile left out of them. Only what must be stored at once
  // is: a received text is appended alone (the row keeps what it holds), and a deleted chat is deleted
  // (the store keeps what it cannot read of it). Nothing at all is written while a read runs: a text
  // arriving then waits for it, so that every write lands either in what the read answers or after
  // the stored chats are merged.
  boost::asio::awaitable<void> getChatList();
  // Resolves once every write given so far has reached the store.
  boost::asio::awaitable<void> flush();

  std::shared_ptr<const ChatModel> getChatWithId(const std::string& uuid) const;
  const std::string& ownUuid() const { return _ownUuid; }

  // Merges discovered devices: with keepOnline false every other chat turns offline. Devices without
  // an id and this device itself get no chat.
  void addDevice(const std::vector<Device>& devices, bool keepOnline);
  // A received message of the author `message.uuid`; a chat is made for an author without one,
  // from `author` when it is known, else from the message's own fields.
  void addMsgInfo(MsgInfo message, const Device* author = nullptr);
  // A text from the "send-message" route (a checked MsgInfo object), written into the chat of the
  // device it came from (ChatAuthor), once the stored chats are read (or could not be) and while no read
  // runs. Resolves once the store holds it: true then, false when the author is refused; throws
  // DecodeError for a body that is not a message, and what the store threw when it could not be stored,
  // the text then gone from the chat again (the sender is told it was not kept, and may send it again).
  // The cost is the same whatever the chat's length: the message is added to the shared list and
  // appended to the store.
  boost::asio::awaitable<bool> receiveText(nlohmann::ordered_json body, ChatTextOrigin origin);
  // The chat the person has open and on screen, none when empty: a text arriving into it is stored read.
  void setOpenChat(std::string uuid);
  // Puts a changed chat into the list (adding it when new).
  void updateChat(ChatModel chat);
  // The outcome of a text or file written here, at the front of the chat with `uuid`; a message of
  // the same id (a re-send) is replaced. The chat's reachability follows the outcome: a message not
  // delivered marks the peer offline unless `peerAnswered` (it refused, or its PIN was not given).
  void recordOwnMessage(const std::string& uuid, MsgInfo message, bool peerAnswered = false);
  // A file received from `sender` (the offer's sender at the address the upload came from, with the
  // fingerprint its client certificate proved, empty when none), written into the chat of the device
  // it came from as texts are (ChatAuthor): the offer's id only chooses among devices that match.
  // False when the author is refused (this device's id, or a known device's id from elsewhere).
  bool recordReceivedFile(const Device& sender, MsgInfo message);

  void readAllMsg(const std::string& uuid);
  void deleteChat(const std::string& uuid);
  // Removes every message of the chat with this id.
  void deleteMsgInfo(const std::string& uuid, std::int64_t id);

  static int getPriority(const ChatModel& chat);

 private:
  using Chats = std::vector<std::shared_ptr<const ChatModel>>;
  // `callerWaits`: the caller awaits the write itself (and reports a failure through writeFailed).
  std::shared_ptr<FileIoPool::Job> commit(Chats chats, bool callerWaits = false);
  // Adds a received message to its chat (making the chat when there is none; `made` tells so) and
  // answers its write: the chat's write, or before the stored chats are read the message's append alone.
  std::shared_ptr<FileIoPool::Job> insertReceived(MsgInfo message, const Device* author, bool callerWaits,
                                                  bool* made = nullptr);
  // Takes back a received message whose write failed: it is not kept, in memory or in the store.
  void dropReceived(const MsgInfo& message, bool made);
  // Reads the store; false when it cannot be read. Texts wait while it runs.
  boost::asio::awaitable<bool> readStore();
  boost::asio::awaitable<void> watchWrite(std::shared_ptr<FileIoPool::Job> job);
  // Merges the chats read from the store into the list.
  void takeStored(std::vector<ChatModel> stored);
  boost::asio::awaitable<void> loadAgain();
  void writeFailed(const std::exception& error);
  static void resetScanTimes(Chats& chats);
  static Chats::iterator findIn(Chats& chats, const std::string& uuid);

  boost::asio::any_io_executor _executor;
  std::shared_ptr<ChatStoreWorker> _store;
  std::string _ownUuid;
  const Clock& _clock;
  // The object last handed to the store per chat: only chats whose object changed are written.
  std::map<std::string, std::shared_ptr<const ChatModel>> _written;
  std::string _openChat;
  // Set once the first read of the stored chats has ended, read or not.
  bool _loaded = false;
  // Set once the stored chats are read and merged: no chat is written whole before.
  bool _storeRead = false;
  // While a read of the store runs.
  bool _reading = false;
  // Until the stored chats are read: the chats deleted meanwhile (which a read that began before the
  // deletion still holds), and the messages deleted from chats, by chat and id (which the stored chats
  // still hold).
  std::set<std::string, std::less<>> _deletedUnread;
  std::map<std::string, std::set<std::int64_t>, std::less<>> _deletedMessagesUnread;
  // Never fires: cancelled whenever a read ends, to wake the texts waiting for it.
  boost::asio::steady_timer _readEnded;
  // Why the last read failed.
  std::string _lastReadFailure;
};

}  // namespace kestrow
