#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/runtime/clock.h"

namespace kestrow {

// A destination folder and the folder inside it that a file goes to, held open. For FileSaver only.
struct OpenFolder {
  int rootFd = -1;
  int folderFd = -1;
  std::string path;

  OpenFolder() = default;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();
};

// The folders of the last files, kept open for a moment: the files of a session nearly always go to
// the same few folders, and opening each one again per file cost two system calls of the eleven a
// small file takes. A folder is opened afresh once its moment is over, so a destination that is moved
// or replaced is followed again soon; one that is deleted is opened afresh at once. Safe to use from
// the loop and the file pool at once.
class FolderCache : public std::enable_shared_from_this<FolderCache> {
 public:
  FolderCache(const Clock& clock, std::chrono::milliseconds keep) : _clock(clock), _keep(keep) {}

  std::shared_ptr<const OpenFolder> find(const std::string& key);
  void keep(const std::string& key, std::shared_ptr<const OpenFolder> folder);
  void forget(const std::string& key);

  // Lets go of each kept folder when its moment is over, on `executor` (once per cache while folders
  // are kept): without it, the folders of a session that wrote into many stayed open (and deleted
  // ones held) until the next file looked one up, however much later that came.
  void releaseWhenDue(const boost::asio::any_io_executor& executor);

 private:
  static constexpr std::size_t maxFolders = 64;
  struct Entry {
    std::shared_ptr<const OpenFolder> folder;
    std::chrono::steady_clock::time_point opened;
  };
  // Drops the folders whose moment is over; the time until the next one's ends, none when none is
  // left. Called with the mutex held.
  std::optional<std::chrono::steady_clock::duration> dropDue(std::chrono::steady_clock::time_point now);

  const Clock& _clock;
  const std::chrono::milliseconds _keep;
  std::mutex _mutex;
  std::map<std::string, Entry> _folders;
  bool _releasing = false;  // a release waits on the loop
};

}  // namespace kestrow
