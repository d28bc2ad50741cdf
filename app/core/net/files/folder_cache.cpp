/*
 * Keeps open folders in a map keyed by string, each with the time it was stored, under one mutex
 * so the loop and the file pool can share it. find drops the entries whose keep time is over
 * before it looks up. releaseWhenDue starts at most one detached coroutine per cache, which drops
 * due entries, sleeps until the oldest remaining one is due, and ends when the map is empty.
 */
#include "core/net/files/folder_cache.h"

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/runtime/clock_timer.h"

namespace asio = boost::asio;

namespace kestrow {

OpenFolder::~OpenFolder() {
  // The two descriptors may be one and the same, and closing it twice would close whatever took
  // that number in between.
  if (folderFd >= 0 && folderFd != rootFd) ::close(folderFd);
  if (rootFd >= 0) ::close(rootFd);
}

std::shared_ptr<const OpenFolder> FolderCache::find(const std::string& key) {
  const auto now = _clock.steadyNow();
  std::lock_guard lock(_mutex);
  dropDue(now);
  const auto it = _folders.find(key);
  return it == _folders.end() ? nullptr : it->second.folder;
}

void FolderCache::keep(const std::string& key, std::shared_ptr<const OpenFolder> folder) {
  // A keep time of zero or less keeps nothing, so every file opens its folders afresh.
  if (_keep <= std::chrono::milliseconds::zero()) return;
  const auto now = _clock.steadyNow();
  std::lock_guard lock(_mutex);
  // At maxFolders entries the whole map is emptied rather than one entry evicted.
  if (_folders.size() >= maxFolders) _folders.clear();
  _folders.insert_or_assign(key, Entry{std::move(folder), now});
}

void FolderCache::forget(const std::string& key) {
  std::lock_guard lock(_mutex);
  _folders.erase(key);
}

std::optional<std::chrono::steady_clock::duration> FolderCache::dropDue(
    std::chrono::steady_clock::time_point now) {
  std::erase_if(_folders, [&](const auto& entry) { return now - entry.second.opened >= _keep; });
  if (_folders.empty()) return std::nullopt;
  auto oldest = _folders.begin()->second.opened;
  for (const auto& [key, entry] : _folders) oldest = std::min(oldest, entry.opened);
  // Example: with a keep of 1000 ms and the oldest entry stored 300 ms ago, 700 ms are left.
  return oldest + _keep - now;
}

void FolderCache::releaseWhenDue(const asio::any_io_executor& executor) {
  {
    std::lock_guard lock(_mutex);
    // _releasing allows one waiting coroutine per cache and is cleared only when that coroutine
    // finds nothing left.
    if (_releasing || _folders.empty()) return;
    _releasing = true;
  }
  // The wait holds the cache weakly: a saver that goes takes its folders with it at once.
  auto release = [](std::weak_ptr<FolderCache> weak) -> asio::awaitable<void> {
    for (;;) {
      std::chrono::milliseconds wait;
      const Clock* clock = nullptr;
      {
        auto self = weak.lock();
        if (!self) co_return;
        std::lock_guard lock(self->_mutex);
        const auto left = self->dropDue(self->_clock.steadyNow());
        if (!left) {
          self->_releasing = false;
          co_return;
        }
        // Rounded up so the wake comes at or after the due time, not a fraction before it with
        // nothing yet to drop.
        wait = std::chrono::ceil<std::chrono::milliseconds>(*left);
        clock = &self->_clock;
      }
      auto sleep = sleepFor(*clock, wait);
      co_await std::move(sleep);
    }
  };
  asio::co_spawn(executor, release(weak_from_this()), asio::detached);
}

}  // namespace kestrow
