#pragma once

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/chat/chat_database.h"
#include "core/net/files/file_io_pool.h"

namespace kestrow {

// The chat store on a thread of its own: SQLite never runs on the user interface nor on the
// networking loop, and the jobs run one after the other in the order they were given, so a later
// write of a chat always lands after an earlier one. The file is opened with the first job.
class ChatStoreWorker {
 public:
  explicit ChatStoreWorker(std::filesystem::path file);
  ~ChatStoreWorker();
  ChatStoreWorker(const ChatStoreWorker&) = delete;
  ChatStoreWorker& operator=(const ChatStoreWorker&) = delete;

  // What the store holds that can be read.
  struct Loaded {
    std::vector<ChatModel> chats;
  };
  // Rethrows what the store threw (a file that cannot be opened included).
  boost::asio::awaitable<Loaded> load();
  // Queued at once, in call order; the job reports back on `resumeOn` and rethrows from its wait.
  // The chats are read on the worker's thread: they must not change (they are the controller's
  // immutable records). A store found damaged is replaced (ChatStoreRecovery) and the job done there.
  std::shared_ptr<FileIoPool::Job> write(boost::asio::any_io_executor resumeOn,
                                         std::vector<ChatWrite> writes);
  std::shared_ptr<FileIoPool::Job> remove(boost::asio::any_io_executor resumeOn, std::string uuid);
  // Resolves once every job queued before it has ended.
  boost::asio::awaitable<void> flush();

  // What the jobs share with the worker thread.
  struct Shared;

 private:
  std::shared_ptr<Shared> _shared;
  FileIoPool _thread{1};
};

}  // namespace kestrow
