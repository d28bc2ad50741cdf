// The download route of the web share: checks the session and the file, then streams the file's bytes
// from disk in large pieces, reading the next piece on the file pool while the last one is written.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/net/http/http_request.h"
#include "core/net/server/send_controller.h"
#include "core/runtime/await.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/logger.h"

namespace asio = boost::asio;

namespace kestrow {

namespace {

const Logger& sendControllerDownloadLog() {
  return Logger::named("SendController");
}

asio::awaitable<void> refuse(HttpRequest& request, int status, std::string message) {
  try {
    auto respond = request.respondJson(status, std::nullopt, std::move(message));
    co_await std::move(respond);
  } catch (const std::exception& e) {
    sendControllerDownloadLog().fine(std::string("Could not answer: ") + e.what());
  }
}

// An open file, shared by the download and the read that may still run on the pool when the
// download ends early.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// One piece read on the pool: what it read, or the error, is looked at only after the job ended.
struct Piece {
  std::vector<char> data;
  std::size_t filled = 0;
};

void readPiece(const OpenFile& file, Piece& piece, std::uint64_t offset, std::size_t wanted) {
  piece.filled = 0;
  while (piece.filled < wanted) {
    const auto n = ::pread(file.fd, piece.data.data() + piece.filled, wanted - piece.filled,
                           static_cast<off_t>(offset + piece.filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "Cannot read the shared file");
    }
    if (n == 0) throw std::runtime_error("The shared file became shorter than announced");
    piece.filled += static_cast<std::size_t>(n);
  }
}

// Whether the byte at `offset` is in the page cache: a read that must not wait for the disk. A window
// whose last byte is cached was read whole (the kernel reads forward), so the pool has nothing to do.
bool cached(const OpenFile& file, std::uint64_t offset) {
  char byte = 0;
  iovec piece{&byte, 1};
  return ::preadv2(file.fd, &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT) == 1;
}

// Piece size of the writes that carry no progress of their own: a browser reading at a few KB/s
// still takes one within the stall time.
constexpr std::size_t trackedPiece = 64 * 1024;

}  // namespace

// One download under way: its slot, and when its browser last took bytes.
struct RunningDownload {
  std::string address;
  std::chrono::steady_clock::time_point lastProgress;
  // Cut (for a stall, or for a newer download): its slot is free already.
  bool cut = false;
  // Ended: the request is gone, nothing may touch it.
  bool ended = false;
  HttpRequest* request = nullptr;
  // Bytes handed to the connection, and what of them the client had not acknowledged, when last looked.
  std::uint64_t handed = 0;
  std::uint64_t handedSeen = 0;
  std::optional<std::uint64_t> queuedSeen;
  bool looked = false;

  void cutOff() {
    if (cut || ended) return;
    cut = true;
    request->abort();
  }

  // The browser took bytes since the last look: more were handed over (there was room), or fewer
  // wait for its acknowledgement, or none (it has all it was given: a wait for the disk is no stall of
  // its). What the socket's buffers took before the first look proves nothing.
  void look(std::chrono::steady_clock::time_point now) {
    const auto queued = request->unacknowledgedBytes();
    const bool moved =
        handed != handedSeen || (queued && (*queued == 0 || (queuedSeen && *queued < *queuedSeen)));
    if (looked && moved) lastProgress = now;
    looked = true;
    handedSeen = handed;
    queuedSeen = queued;
  }
};

namespace {

// Holds the download's slot however the download ends.
class DownloadSlot {
 public:
  DownloadSlot(std::vector<std::shared_ptr<RunningDownload>>& downloads,
               std::shared_ptr<RunningDownload> entry)
      : _downloads(downloads), _entry(std::move(entry)) {
    _downloads.push_back(_entry);
  }
  ~DownloadSlot() {
    _entry->ended = true;
    _entry->request = nullptr;
    std::erase(_downloads, _entry);
  }
  DownloadSlot(const DownloadSlot&) = delete;
  DownloadSlot& operator=(const DownloadSlot&) = delete;

 private:
  std::vector<std::shared_ptr<RunningDownload>>& _downloads;
  std::shared_ptr<RunningDownload> _entry;
};

// Looks at the download about once a second and cuts it once its browser has taken nothing for
// `limit`; ends with the download.
asio::awaitable<void> watchStall(std::shared_ptr<RunningDownload> download, const Clock& clock,
                                 std::chrono::milliseconds limit) {
  const auto period = std::clamp(limit / 4, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
  for (;;) {
    auto nap = sleepFor(clock, period);
    co_await std::move(nap);
    if (download->ended || download->cut) co_return;
    const auto now = clock.steadyNow();
    download->look(now);
    if (now - download->lastProgress >= limit) {
      sendControllerDownloadLog().info("A download to " + download->address + " took no byte for " +
                                       std::to_string(limit.count() / 1000) + " s and was cut");
      download->cutOff();
      co_return;
    }
  }
}

}  // namespace

asio::awaitable<void> SendController::download(HttpRequest& request) {
  const auto sessionId = request.queryParameter("sessionId");
  if (!sessionId) {
    KESTROW_AWAIT(refuse(request, 400, "Missing sessionId."));
    co_return;
  }
  const ServerState* state = _server.serverUtils().currentStateOrNull();
  const WebSendState* share = state && state->webSendState ? &*state->webSendState : nullptr;
  const WebSendSession* session = share ? share->sessions.find(*sessionId) : nullptr;
  if (!session || session->responseHandler || session->ip != request.ip()) {
    KESTROW_AWAIT(refuse(request, 403, "Invalid sessionId."));
    co_return;
  }
  const auto fileId = request.queryParameter("fileId");
  if (!fileId) {
    KESTROW_AWAIT(refuse(request, 400, "Missing fileId."));
    co_return;
  }
  const WebSendFile* file = share->files.find(*fileId);
  if (!file) {
    KESTROW_AWAIT(refuse(request, 403, "Invalid fileId."));
    co_return;
  }
  if (!admitDownload(request.ip())) {
    KESTROW_AWAIT(refuse(request, 503, "Too many downloads at once."));
    co_return;
  }
  sessionSeen(session->sessionId, co_await asio::this_coro::executor);
  // A copy: the share may be replaced while the file streams.
  KESTROW_AWAIT(streamFile(request, *file));
}

bool SendController::downloadsFrom(const std::string& address) const {
  return std::any_of(_downloads.begin(), _downloads.end(),
                     [&](const auto& download) { return !download->cut && download->address == address; });
}

bool SendController::admitDownload(const std::string& address) {
  std::size_t running = 0;
  std::map<std::string, std::size_t> held;
  for (const auto& download : _downloads) {
    if (download->cut) continue;
    ++running;
    ++held[download->address];
  }
  const std::size_t own = held[address];
  if (own >= _options.maxDownloadsPerAddress) return false;
  if (running < _options.maxConcurrentDownloads) return true;
  // Every slot is taken: the one stalled longest gives way, when its address holds at least as many
  // slots as this one will.
  const auto now = _clock.steadyNow();
  RunningDownload* stalled = nullptr;
  for (const auto& download : _downloads) {
    if (download->cut || held[download->address] < own + 1) continue;
    if (now - download->lastProgress < _options.stalledSlotTakeover) continue;
    if (!stalled || download->lastProgress < stalled->lastProgress) stalled = download.get();
  }
  if (!stalled) return false;
  sendControllerDownloadLog().info("A stalled download to " + stalled->address +
                                   " gave its slot to a download to " + address);
  stalled->cutOff();
  return true;
}

asio::awaitable<void> SendController::streamFile(HttpRequest& request, WebSendFile file) {
  auto running = std::make_shared<RunningDownload>(
      RunningDownload{.address = request.ip(), .lastProgress = _clock.steadyNow(), .request = &request});
  DownloadSlot slot(_downloads, running);
  auto executor = co_await asio::this_coro::executor;
  asio::co_spawn(executor, watchStall(running, _clock, _options.downloadStallTimeout), asio::detached);
  const auto progressed = [running](std::uint64_t bytes) { running->handed += bytes; };
  // A write in pieces, each a sign of life of the browser.
  const auto writeTracked = [&](const char* data, std::size_t size) -> asio::awaitable<void> {
    for (std::size_t done = 0; done < size;) {
      const std::size_t n = std::min(trackedPiece, size - done);
      auto write = request.writeBody(data + done, n);
      co_await std::move(write);
      done += n;
      progressed(n);
    }
  };
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(file.file.size, 0));
  const HeaderList headers{{"Content-Disposition", contentDisposition(file.file.fileName)},
                           {"X-Content-Type-Options", "nosniff"}};

  if (file.bytes) {
    // In memory: the announced size, never more; fewer bytes leave the response short.
    const auto& bytes = *file.bytes;
    const auto sent = std::min<std::uint64_t>(size, bytes.size());
    KESTROW_AWAIT(request.startResponse(200, "application/octet-stream", size, headers));
    KESTROW_AWAIT(writeTracked(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(sent)));
    if (sent < size) throw std::runtime_error("The shared text is shorter than announced");
    co_return;
  }
  if (!file.path) {
    KESTROW_AWAIT(refuse(request, 500, "The file cannot be read."));
    co_return;
  }

  auto open = std::make_shared<OpenFile>();
  open->fd = ::open(file.path->c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (open->fd < 0 || ::fstat(open->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    sendControllerDownloadLog().warning("Cannot open the shared file " + file.file.fileName,
                                        std::strerror(errno));
    KESTROW_AWAIT(refuse(request, 500, "The file cannot be read."));
    co_return;
  }
  ::posix_fadvise(open->fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  KESTROW_AWAIT(request.startResponse(200, "application/octet-stream", size, headers));
  if (size == 0) co_return;

  // A plain connection: the kernel copies the whole file to the socket in one send, while the pool
  // pulls the window after the one going out into the page cache, so the loop rarely waits for the
  // disk. Over TLS the send is refused and the pieces below carry the file. (With a send per window,
  // each holding the socket's segments back and letting them go, about half of the browser's
  // acknowledgements took the kernel's slow path, against a tenth with one send.)
  {
    constexpr std::uint64_t window = 8 * 1024 * 1024;
    std::shared_ptr<FileIoPool::Job> ahead;
    std::uint64_t checkedUpTo = 0;  // the end of the windows already looked at
    std::uint64_t handedBefore = 0;
    const auto lookAhead = [&](std::uint64_t sent) {
      progressed(sent - handedBefore);
      handedBefore = sent;
      const std::uint64_t next = std::min(size, (sent / window + 1) * window);  // the window after this one
      if (next >= size || next < checkedUpTo) return;
      const std::uint64_t count = std::min(window, size - next);
      checkedUpTo = next + count;
      // A hand-over per window costs more than it saves when the file is already in memory.
      if ((!ahead || ahead->done()) && !cached(*open, next + count - 1)) {
        ahead = _pool.start(executor, [open, next, count] {
          ::readahead(open->fd, static_cast<off64_t>(next), static_cast<std::size_t>(count));
        });
      }
    };
    lookAhead(0);
    auto send = request.sendFile(open->fd, 0, size, lookAhead);
    if (co_await std::move(send)) co_return;
  }

  const std::size_t chunk = std::max<std::size_t>(_options.chunkSize, 4096);
  // Two pieces: the pool fills one while the other goes out.
  std::shared_ptr<Piece> pieces[2] = {std::make_shared<Piece>(), std::make_shared<Piece>()};
  for (auto& piece : pieces)
    piece->data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size)));

  const auto startRead = [&](int index, std::uint64_t offset) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - offset));
    return _pool.start(executor, [open, piece = pieces[index], offset, wanted] {
      readPiece(*open, *piece, offset, wanted);
    });
  };

  std::uint64_t readOffset = 0;
  auto job = startRead(0, readOffset);
  readOffset += std::min<std::uint64_t>(chunk, size);
  int current = 0;
  for (;;) {
    auto wait = job->wait();
    co_await std::move(wait);
    std::shared_ptr<FileIoPool::Job> next;
    if (readOffset < size) {
      next = startRead(1 - current, readOffset);
      readOffset += std::min<std::uint64_t>(chunk, size - readOffset);
    }
    // A connection that drops ends the download here; a read still on the pool owns its piece and
    // the open file, so nothing it touches goes away under it.
    auto write = writeTracked(pieces[current]->data.data(), pieces[current]->filled);
    co_await std::move(write);
    if (!next) break;
    job = std::move(next);
    current = 1 - current;
  }
}

}  // namespace kestrow
