#include "core/features/chat/chat_store_worker.h"

#include <functional>

namespace kestrow {

// Touched on the worker's thread only; held by the jobs so that one still running outlives the worker.
struct ChatStoreWorker::Shared {
  std::filesystem::path file;
  std::unique_ptr<ChatDatabase> db;

  ChatDatabase& open() {
    if (!db) db = std::make_unique<ChatDatabase>(file);
    return *db;
  }
};

ChatStoreWorker::ChatStoreWorker(std::filesystem::path file) : _shared(std::make_shared<Shared>()) {
  _shared->file = std::move(file);
}

ChatStoreWorker::~ChatStoreWorker() = default;

namespace {

// Jobs are built outside the coroutines: g++ 12 destroys lambdas made inside one twice.
using Shared = std::shared_ptr<ChatStoreWorker::Shared>;

std::function<void()> loadJob(Shared shared, std::shared_ptr<std::vector<ChatModel>> result) {
  return [shared = std::move(shared), result = std::move(result)] { *result = shared->open().getAllChats(); };
}

std::function<void()> writeJob(Shared shared, std::vector<std::shared_ptr<const ChatModel>> chats) {
  return [shared = std::move(shared), rows = std::make_shared<std::vector<std::shared_ptr<const ChatModel>>>(
                                          std::move(chats))] { shared->open().updateChats(*rows); };
}

std::function<void()> removeJob(Shared shared, std::string uuid) {
  return [shared = std::move(shared), uuid = std::move(uuid)] { shared->open().deleteChat(uuid); };
}

void doNothing() {}

}  // namespace

boost::asio::awaitable<std::vector<ChatModel>> ChatStoreWorker::load() {
  auto result = std::make_shared<std::vector<ChatModel>>();
  const auto job = loadJob(_shared, result);
  co_await _thread.run(job);
  co_return std::move(*result);
}

std::shared_ptr<FileIoPool::Job> ChatStoreWorker::write(boost::asio::any_io_executor resumeOn,
                                                        std::vector<std::shared_ptr<const ChatModel>> chats) {
  return _thread.start(std::move(resumeOn), writeJob(_shared, std::move(chats)));
}

std::shared_ptr<FileIoPool::Job> ChatStoreWorker::remove(boost::asio::any_io_executor resumeOn,
                                                         std::string uuid) {
  return _thread.start(std::move(resumeOn), removeJob(_shared, std::move(uuid)));
}

boost::asio::awaitable<void> ChatStoreWorker::flush() {
  const std::function<void()> nothing = doNothing;
  co_await _thread.run(nothing);
}

}  // namespace kestrow
