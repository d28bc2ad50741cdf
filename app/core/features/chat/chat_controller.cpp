#include "core/features/chat/chat_controller.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/chat/chat_order.h"
#include "core/features/chat/chat_author.h"
#include "core/persistence/persistence_service.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& chatControllerLogger() {
  return Logger::named("ChatController");
}

// Reports a failed write; the chats stay as they are in memory and the next change writes them again.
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
    : _executor(std::move(executor)), _store(std::move(store)), _ownUuid(std::move(ownUuid)), _clock(clock) {}

ChatController::~ChatController() = default;

boost::asio::awaitable<void> ChatController::getChatList() {
  const auto alive = aliveFlag();
  std::vector<ChatModel> stored;
  try {
    auto load = _store->load();
    stored = co_await std::move(load);
  } catch (const std::exception& e) {
    if (!*alive) co_return;
    chatControllerLogger().severe("The stored chats cannot be read", e.what());
  }
  if (!*alive) co_return;
  Chats chats;
  // Changes made before the store answered (a text that arrived during start-up) stay.
  for (const auto& chat : state()->chats) chats.push_back(chat);
  for (auto& chat : stored) {
    if (chat.uuid == _ownUuid || findIn(chats, chat.uuid) != chats.end()) continue;
    auto held = std::make_shared<const ChatModel>(std::move(chat));
    _written[held->uuid] = held;
    chats.push_back(std::move(held));
  }
  commit(std::move(chats));
  update([](ChatListState& s) { s.loaded = true; });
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
  if (message.uuid.empty() || message.uuid == _ownUuid) return;
  Chats chats = state()->chats;
  auto existing = findIn(chats, message.uuid);
  if (existing == chats.end()) {
    auto chat = chatForAuthor(message, author, _clock.nowMillis());
    chat.msgLists.push_back(std::move(message));
    chats.push_back(std::make_shared<const ChatModel>(std::move(chat)));
  } else {
    auto chat = **existing;
    chat.msgLists.insert(chat.msgLists.begin(), std::move(message));
    chat.isOnline = 1;
    chat.scanTime = 0;
    chat.modifyTime = _clock.nowMillis();
    *existing = std::make_shared<const ChatModel>(std::move(chat));
  }
  resetScanTimes(chats);
  commit(std::move(chats));
}

bool ChatController::receiveText(const Json& body, const ChatTextOrigin& origin) {
  MsgInfo message = MsgInfo::fromJson(body);
  std::vector<Device> known = origin.nearby;
  for (const auto& chat : state()->chats) known.push_back(chat->toDevice());
  const auto author = ChatAuthor::resolve(message.uuid, origin.ip, origin.fingerprint, known, _ownUuid);
  if (author.kind == ChatAuthor::Kind::refused) return false;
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
  addMsgInfo(std::move(message), &device);
  return true;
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

void ChatController::recordOwnMessage(const std::string& uuid, MsgInfo message) {
  auto current = getChatWithId(uuid);
  if (!current) return;  // deleted while the attempt ran
  ChatModel chat = *current;
  std::erase_if(chat.msgLists, [&](const MsgInfo& m) { return m.id == message.id && m.isMine == 0; });
  chat.isOnline = message.isSendSuccess == 1 ? 1 : 0;
  chat.modifyTime = _clock.nowMillis();
  chat.scanTime = 0;
  chat.msgLists.insert(chat.msgLists.begin(), std::move(message));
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
  chat.msgLists.insert(chat.msgLists.begin(), std::move(message));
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
  for (auto& m : chat.msgLists) m.isRead = 1;
  *existing = std::make_shared<const ChatModel>(std::move(chat));
  commit(std::move(chats));
}

void ChatController::deleteChat(const std::string& uuid) {
  Chats chats = state()->chats;
  auto existing = findIn(chats, uuid);
  if (existing != chats.end()) chats.erase(existing);
  _written.erase(uuid);
  commit(std::move(chats));
  boost::asio::co_spawn(_executor, watch(_store->remove(_executor, uuid), "Deleting a chat"),
                        boost::asio::detached);
}

void ChatController::deleteMsgInfo(const std::string& uuid, std::int64_t id) {
  Chats chats = state()->chats;
  auto existing = findIn(chats, uuid);
  if (existing == chats.end() || (*existing)->msgLists.empty()) return;
  auto chat = **existing;
  std::erase_if(chat.msgLists, [id](const MsgInfo& m) { return m.id == id; });
  *existing = std::make_shared<const ChatModel>(std::move(chat));
  commit(std::move(chats));
}

int ChatController::getPriority(const ChatModel& chat) {
  return ChatOrder::priority(chat);
}

// Sorts, recomputes both counters, publishes, and writes the chats whose objects changed.
void ChatController::commit(Chats chats) {
  ChatOrder::sort(chats);
  ChatListState next;
  next.loaded = state()->loaded;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    const int unread = chats[i]->unreadCount();
    next.allUnread += unread;
    if (unread > 0 && next.unreadIndex < 0) next.unreadIndex = static_cast<int>(i);
  }
  Chats rows;
  for (const auto& chat : chats) {
    auto& written = _written[chat->uuid];
    if (written == chat) continue;
    written = chat;
    rows.push_back(chat);
  }
  next.chats = std::move(chats);
  setState(std::move(next));
  if (!rows.empty()) persist(std::move(rows));
}

void ChatController::persist(Chats rows) {
  boost::asio::co_spawn(_executor, watch(_store->write(_executor, std::move(rows)), "Writing the chats"),
                        boost::asio::detached);
}

}  // namespace kestrow
