#include "core/features/chat/chat_store_worker.h"

#include <functional>

#include "core/chat/chat_store_recovery.h"
#include "core/chat/sqlite_connection.h"

namespace kestrow {

// Touched on the worker's thread only; held by the jobs so that one still running outlives the worker.
struct ChatStoreWorker::Shared {
  std::filesystem::path file;
  std::unique_ptr<ChatDatabase> db;

  // Runs `work` on the store; a store found damaged, at opening or on the way, is moved aside for a
  // new one with what could be read from it, and `work` runs once more on that.
  template <class Work>
  auto with(Work work) {
    try {
      if (!db) db = std::make_unique<ChatDatabase>(file);
      return work(*db);
    } catch (const SqliteError& e) {
      if (!e.damaged()) throw;
      db.reset();
      db = ChatStoreRecovery::recover(file, e.what());
    }
    return work(*db);
  }
};

ChatStoreWorker::ChatStoreWorker(std::filesystem::path file) : _shared(std::make_shared<Shared>()) {
  _shared->file = std::move(file);
}

ChatStoreWorker::~ChatStoreWorker() = default;

namespace {

// Jobs are built outside the coroutines: g++ 12 destroys lambdas made inside one twice.
using Shared = std::shared_ptr<ChatStoreWorker::Shared>;

std::function<void()> loadJob(Shared shared, std::shared_ptr<ChatStoreWorker::Loaded> result) {
  return [shared = std::move(shared), result = std::move(result)] {
    *result = shared->with([](ChatDatabase& db) {
      ChatStoreWorker::Loaded loaded;
      loaded.chats = db.getAllChats();
      return loaded;
    });
  };
}

std::function<void()> writeJob(Shared shared, std::vector<ChatWrite> writes) {
  return [shared = std::move(shared), rows = std::make_shared<std::vector<ChatWrite>>(std::move(writes))] {
    shared->with([&](ChatDatabase& db) { db.writeChats(*rows); });
  };
}

std::function<void()> removeJob(Shared shared, std::string uuid) {
  return [shared = std::move(shared), uuid = std::move(uuid)] {
    shared->with([&](ChatDatabase& db) { db.deleteChat(uuid); });
  };
}

void doNothing() {}

}  // namespace

boost::asio::awaitable<ChatStoreWorker::Loaded> ChatStoreWorker::load() {
  auto result = std::make_shared<Loaded>();
  const auto job = loadJob(_shared, result);
  co_await _thread.run(job);
  co_return std::move(*result);
}

std::shared_ptr<FileIoPool::Job> ChatStoreWorker::write(boost::asio::any_io_executor resumeOn,
                                                        std::vector<ChatWrite> writes) {
  return _thread.start(std::move(resumeOn), writeJob(_shared, std::move(writes)));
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
