#include "core/features/chat/chat_controller.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/chat/chat_order.h"
#include "core/features/chat/chat_author.h"
#include "core/persistence/persistence_service.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& chatControllerLogger() {
  return Logger::named("ChatController");
}

// Reports a failed deletion; the chat is gone from memory and the next start shows it again.
boost::asio::awaitable<void> watch(std::shared_ptr<FileIoPool::Job> job, std::string what) {
  try {
    co_await job->wait();
  } catch (const std::exception& e) {
    chatControllerLogger().warning(what + " failed", e.what());
  }
}

// A device met for the first time through its text: its server is taken to run on the usual port
// with HTTPS until discovery tells otherwise.
Device deviceOfAuthor(const MsgInfo& message, std::string fingerprint) {
  return Device{.id = message.uuid,
                .ip = message.ip,
                .version = "0",
                .port = PersistenceService::defaultPort,
                .https = true,
                .fingerprint = std::move(fingerprint),
                .alias = message.alias,
                .deviceModel = message.deviceModel,
                .deviceType = chatDeviceType(message.deviceType)};
}

// A chat made for the author of a received message that has none yet.
ChatModel chatForAuthor(const MsgInfo& message, const Device* author, std::int64_t now) {
  ChatModel c = ChatModel::toChatModel(author ? *author : deviceOfAuthor(message, ""), nullptr, now);
  c.scanTime = 0;
  c.isOnline = 1;
  return c;
}

}  // namespace

ChatController::ChatController(boost::asio::any_io_executor executor, std::shared_ptr<ChatStoreWorker> store,
                               std::string ownUuid, const Clock& clock)
    : _executor(std::move(executor)),
      _store(std::move(store)),
      _ownUuid(std::move(ownUuid)),
      _clock(clock),
      _readEnded(_executor, boost::asio::steady_timer::time_point::max()) {}

ChatController::~ChatController() = default;

boost::asio::awaitable<void> ChatController::getChatList() {
  const auto alive = aliveFlag();
  auto read = readStore();
  const bool stored = co_await std::move(read);
  if (!*alive) co_return;
  if (!stored) boost::asio::co_spawn(_executor, loadAgain(), boost::asio::detached);
}

boost::asio::awaitable<bool> ChatController::readStore() {
  const auto alive = aliveFlag();
  _reading = true;
  _readEnded.expires_at(boost::asio::steady_timer::time_point::max());
  std::string failure;
  try {
    auto load = _store->load();
    auto loaded = co_await std::move(load);
    if (!*alive) co_return false;
    takeStored(std::move(loaded.chats));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!*alive) co_return false;
  _reading = false;
  if (!_loaded) {
    _loaded = true;
    update([](ChatListState& s) { s.loaded = true; });
    if (!failure.empty()) chatControllerLogger().severe("The stored chats cannot be read", failure);
  }
  _readEnded.cancel();
  if (failure.empty()) co_return true;
  _lastReadFailure = std::move(failure);
  co_return false;
}

// A store that is only busy or out of reach for a while: what it holds shows once it can be read.
boost::asio::awaitable<void> ChatController::loadAgain() {
  const auto alive = aliveFlag();
  constexpr std::chrono::milliseconds longest = std::chrono::minutes(1);
  // A store that stays out of reach is tried each minute for as long as the program runs: a failure
  // is written when it differs from the last one written, not once a minute.
  std::string told = _lastReadFailure;
  for (std::chrono::milliseconds pause = std::chrono::seconds(1);; pause = std::min(pause * 2, longest)) {
    auto sleep = sleepFor(_clock, pause);
    co_await std::move(sleep);
    if (!*alive) co_return;
    auto read = readStore();
    const bool stored = co_await std::move(read);
    if (!*alive) co_return;
    if (stored) {
      chatControllerLogger().info("The stored chats could be read at last");
      co_return;
    }
    if (_lastReadFailure != told) {
      chatControllerLogger().warning("The stored chats still cannot be read", _lastReadFailure);
    }
    told = _lastReadFailure;
  }
}

// The stored chats with what changed while they were not read: the chats and messages deleted
// meanwhile left out, and each chat held in memory merged into its stored one (its messages in front,
// the peer as it tells it). Every write from here on is made against what the store holds: what the
// read answered, which holds every write made before it, since nothing is written while it runs.
void ChatController::takeStored(std::vector<ChatModel> stored) {
  Chats chats = state()->chats;
  for (auto& chat : stored) {
    if (chat.uuid == _ownUuid || _deletedUnread.contains(chat.uuid)) continue;
    auto held = std::make_shared<const ChatModel>(std::move(chat));
    _written[held->uuid] = held;
    auto current = held;
    if (const auto deleted = _deletedMessagesUnread.find(held->uuid);
        deleted != _deletedMessagesUnread.end()) {
      auto kept = *held;
      kept.msgLists.eraseIf([&](const MsgInfo& m) { return deleted->second.contains(m.id); });
      current = std::make_shared<const ChatModel>(std::move(kept));
    }
    auto early = findIn(chats, held->uuid);
    if (early == chats.end()) {
      chats.push_back(std::move(current));
    } else {
      *early = std::make_shared<const ChatModel>(ChatModel::mergeStored(*current, **early));
    }
  }
  _storeRead = true;
  _deletedUnread.clear();
  _deletedMessagesUnread.clear();
  commit(std::move(chats));
}

boost::asio::awaitable<void> ChatController::flush() {
  auto flushed = _store->flush();
  co_await std::move(flushed);
}

std::shared_ptr<const ChatModel> ChatController::getChatWithId(const std::string& uuid) const {
  for (const auto& chat : state()->chats) {
    if (chat->uuid == uuid) return chat;
  }
  return nullptr;
}

ChatController::Chats::iterator ChatController::findIn(Chats& chats, const std::string& uuid) {
  return std::find_if(chats.begin(), chats.end(), [&](const auto& c) { return c->uuid == uuid; });
}

void ChatController::resetScanTimes(Chats& chats) {
  for (auto& chat : chats) {
    if (chat->scanTime == 0) continue;
    auto copy = *chat;
    copy.scanTime = 0;
    chat = std::make_shared<const ChatModel>(std::move(copy));
  }
}

void ChatController::addDevice(const std::vector<Device>& devices, bool keepOnline) {
  Chats chats = state()->chats;
  for (auto& chat : chats) {
    if ((keepOnline || chat->isOnline == 0) && chat->scanTime == 0) continue;
    auto copy = *chat;
    if (!keepOnline) copy.isOnline = 0;
    copy.scanTime = 0;
    chat = std::make_shared<const ChatModel>(std::move(copy));
  }
  const std::int64_t now = _clock.nowMillis();
  for (const auto& device : devices) {
    if (device.id.empty() || device.id == _ownUuid) continue;
    auto existing = findIn(chats, device.id);
    std::shared_ptr<const ChatModel> old;
    if (existing != chats.end()) {
      old = *existing;
      chats.erase(existing);
    }
    chats.push_back(std::make_shared<const ChatModel>(ChatModel::toChatModel(device, old.get(), now)));
  }
  commit(std::move(chats));
}

void ChatController::addMsgInfo(MsgInfo message, const Device* author) {
  insertReceived(std::move(message), author, false);
}

std::shared_ptr<FileIoPool::Job> ChatController::insertReceived(MsgInfo message, const Device* author,
                                                                bool callerWaits, bool* made) {
  if (message.uuid.empty() || message.uuid == _ownUuid) return nullptr;
  // A text into the chat the person has open is read as it arrives: stored read at once rather than
  // stored and then marked read in a second write.
  if (!_openChat.empty() && message.uuid == _openChat) message.isRead = 1;
  Chats chats = state()->chats;
  auto existing = findIn(chats, message.uuid);
  if (made) *made = existing == chats.end();
  // Before the stored chats are read, the message is appended alone: the chat in memory may hold
  // messages that are not to be stored (yet), and the stored row what memory does not.
  ChatModel alone;
  if (existing == chats.end()) {
    auto chat = chatForAuthor(message, author, _clock.nowMillis());
    chat.msgLists.pushFront(std::move(message));
    alone = chat;
    chats.push_back(std::make_shared<const ChatModel>(std::move(chat)));
  } else {
    auto chat = **existing;
    chat.msgLists.pushFront(message);
    chat.isOnline = 1;
    chat.scanTime = 0;
    chat.modifyTime = _clock.nowMillis();
    alone = chat;
    alone.msgLists = MsgList{std::move(message)};
    *existing = std::make_shared<const ChatModel>(std::move(chat));
  }
  resetScanTimes(chats);
  auto job = commit(std::move(chats), callerWaits);
  if (_storeRead || !callerWaits) return job;
  std::vector<ChatWrite> writes = {{std::make_shared<const ChatModel>(std::move(alone)), 1}};
  return _store->write(_executor, std::move(writes));
}

void ChatController::dropReceived(const MsgInfo& message, bool made) {
  Chats chats = state()->chats;
  auto existing = findIn(chats, message.uuid);
  if (existing == chats.end()) return;
  auto chat = **existing;
  bool dropped = false;
  if (!chat.msgLists.eraseIf([&](const MsgInfo& m) { return !dropped && m == message && (dropped = true); }))
    return;
  if (made && chat.msgLists.empty()) {
    // A chat that only this message made: it goes with it (in the store too, where a later write of the
    // chat may have put it).
    if (_storeRead) {
      deleteChat(message.uuid);
      return;
    }
    chats.erase(existing);
  } else {
    *existing = std::make_shared<const ChatModel>(std::move(chat));
  }
  commit(std::move(chats));
}

boost::asio::awaitable<bool> ChatController::receiveText(Json body, ChatTextOrigin origin) {
  MsgInfo message = MsgInfo::fromJson(body);
  // A text is only answered once stored, and it is stored into the chat as read from the store, or
  // appended to what the store holds while it cannot be read; never while a read runs.
  const auto alive = aliveFlag();
  while (!_loaded || _reading) {
    boost::system::error_code ignored;
    co_await _readEnded.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    if (!*alive) co_return false;
  }
  std::vector<Device> known = origin.nearby;
  for (const auto& chat : state()->chats) known.push_back(chat->toDevice());
  const auto author = ChatAuthor::resolve(message.uuid, origin.ip, origin.fingerprint, known, _ownUuid);
  if (author.kind == ChatAuthor::Kind::refused) co_return false;
  Device device;
  if (author.device) {
    device = *author.device;
  } else {
    message.uuid = author.uuid;
    message.ip = origin.ip;
    device = deviceOfAuthor(message, origin.fingerprint.value_or(""));
  }
  message.uuid = device.id;
  message.ip = origin.ip;
  message.alias = device.alias;
  message.deviceModel = device.deviceModel;
  message.deviceType = chatDeviceTypeCode(device.deviceType);
  message.isMine = 1;
  message.isRead = 0;
  message.msgType = MsgInfo::text;
  message.fileName.clear();
  const MsgInfo kept = message;
  bool made = false;
  const auto written = insertReceived(std::move(message), &device, true, &made);
  if (!written) co_return true;
  try {
    co_await written->wait();
  } catch (const std::exception& e) {
    if (*alive) {
      writeFailed(e);
      dropReceived(kept, made);
    }
    throw;
  }
  co_return true;
}

void ChatController::setOpenChat(std::string uuid) {
  _openChat = std::move(uuid);
}

void ChatController::updateChat(ChatModel chat) {
  if (chat.uuid.empty() || chat.uuid == _ownUuid) return;
  Chats chats = state()->chats;
  auto existing = findIn(chats, chat.uuid);
  if (existing != chats.end()) chats.erase(existing);
  chats.push_back(std::make_shared<const ChatModel>(std::move(chat)));
  resetScanTimes(chats);
  commit(std::move(chats));
}

void ChatController::recordOwnMessage(const std::string& uuid, MsgInfo message, bool peerAnswered) {
  auto current = getChatWithId(uuid);
  if (!current) return;  // deleted while the attempt ran
  ChatModel chat = *current;
  chat.msgLists.eraseIf([&](const MsgInfo& m) { return m.id == message.id && m.isMine == 0; });
  chat.isOnline = message.isSendSuccess == 1 || peerAnswered ? 1 : 0;
  chat.modifyTime = _clock.nowMillis();
  chat.scanTime = 0;
  chat.msgLists.pushFront(std::move(message));
  updateChat(std::move(chat));
}

bool ChatController::recordReceivedFile(const Device& sender, MsgInfo message) {
  std::vector<Device> known;
  for (const auto& chat : state()->chats) known.push_back(chat->toDevice());
  const std::optional<std::string> proven =
      sender.fingerprint.empty() ? std::nullopt : std::optional<std::string>(sender.fingerprint);
  const auto author = ChatAuthor::resolve(sender.id, sender.ip, proven, known, _ownUuid);
  if (author.kind == ChatAuthor::Kind::refused) {
    chatControllerLogger().warning("A chat file's sender was refused: ", sender.ip);
    return false;
  }
  Device device = author.device.value_or(sender);
  device.id = author.uuid;
  message.uuid = device.id;
  message.alias = device.alias;
  message.ip = sender.ip;
  message.deviceModel = device.deviceModel;
  message.deviceType = chatDeviceTypeCode(device.deviceType);
  message.isMine = 1;
  auto current = getChatWithId(device.id);
  ChatModel chat = current ? *current : ChatModel::toChatModel(device, nullptr, _clock.nowMillis());
  chat.msgLists.pushFront(std::move(message));
  chat.isOnline = 1;
  chat.modifyTime = _clock.nowMillis();
  updateChat(std::move(chat));
  return true;
}

void ChatController::readAllMsg(const std::string& uuid) {
  Chats chats = state()->chats;
  auto existing = findIn(chats, uuid);
  if (existing == chats.end() || !(*existing)->hasUnreadMsg()) return;
  auto chat = **existing;
  chat.msgLists.markAllRead();
  *existing = std::make_shared<const ChatModel>(std::move(chat));
  commit(std::move(chats));
}

void ChatController::deleteChat(const std::string& uuid) {
  Chats chats = state()->chats;
  auto existing = findIn(chats, uuid);
  if (existing != chats.end()) chats.erase(existing);
  _written.erase(uuid);
  if (!_storeRead) {
    _deletedUnread.insert(uuid);
    _deletedMessagesUnread.erase(uuid);
  }
  commit(std::move(chats));
  boost::asio::co_spawn(_executor, watch(_store->remove(_executor, uuid), "Deleting a chat"),
                        boost::asio::detached);
}

void ChatController::deleteMsgInfo(const std::string& uuid, std::int64_t id) {
  Chats chats = state()->chats;
  auto existing = findIn(chats, uuid);
  if (existing == chats.end() || (*existing)->msgLists.empty()) return;
  auto chat = **existing;
  if (!chat.msgLists.eraseIf([id](const MsgInfo& m) { return m.id == id; })) return;
  if (!_storeRead) _deletedMessagesUnread[uuid].insert(id);
  *existing = std::make_shared<const ChatModel>(std::move(chat));
  commit(std::move(chats));
}

int ChatController::getPriority(const ChatModel& chat) {
  return ChatOrder::priority(chat);
}

// Sorts, recomputes both counters, publishes, and writes the chats whose objects changed: a chat
// that only gained messages at the front since it was last handed to the store has just those
// appended. Answers the write (none when nothing changed).
std::shared_ptr<FileIoPool::Job> ChatController::commit(Chats chats, bool callerWaits) {
  ChatOrder::sort(chats);
  ChatListState next;
  next.loaded = state()->loaded;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    const int unread = chats[i]->unreadCount();
    next.allUnread += unread;
    if (unread > 0 && next.unreadIndex < 0) next.unreadIndex = static_cast<int>(i);
  }
  std::vector<ChatWrite> writes;
  for (const auto& chat : chats) {
    // Until the stored chats are read, what memory holds of a chat may be only part of it.
    if (!_storeRead) break;
    auto& written = _written[chat->uuid];
    if (written == chat) continue;
    std::optional<std::size_t> added;
    if (written) added = chat->msgLists.addedSince(written->msgLists);
    written = chat;
    writes.push_back({chat, added});
  }
  next.chats = std::move(chats);
  setState(std::move(next));
  if (writes.empty()) return nullptr;
  auto job = _store->write(_executor, std::move(writes));
  if (!callerWaits) boost::asio::co_spawn(_executor, watchWrite(job), boost::asio::detached);
  return job;
}

// A failed write leaves the chats as they are in memory; they are written whole with their next
// change, since what the store holds of them is no longer known.
void ChatController::writeFailed(const std::exception& error) {
  chatControllerLogger().warning("Writing the chats failed", error.what());
  _written.clear();
}

boost::asio::awaitable<void> ChatController::watchWrite(std::shared_ptr<FileIoPool::Job> job) {
  const auto alive = aliveFlag();
  try {
    co_await job->wait();
  } catch (const std::exception& e) {
    if (*alive) writeFailed(e);
  }
}

}  // namespace kestrow
