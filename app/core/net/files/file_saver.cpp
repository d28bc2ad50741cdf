#include "core/net/files/file_saver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <boost/asio/this_coro.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "core/net/files/file_path_string_ext.h"
#include "core/persistence/uuid.h"
#include "core/runtime/logger.h"

namespace asio = boost::asio;

namespace kestrow {

namespace {

const Logger& log() {
  return Logger::named("FileSaver");
}

std::system_error systemError(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

// Cuts UTF-8 text to at most `maxBytes` without splitting a character.
std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::string cleanSegment(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  for (char c : segment) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 32 || u == 127 || c == '/' || c == ':') ? '_' : c;
  }
  return out;
}

void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

class FileReservation {
 public:
  FileReservation(int dirFd, std::string folder, std::string name)
      : _dirFd(dirFd), _folder(std::move(folder)), _name(std::move(name)) {}
  ~FileReservation() {
    if (_tempFd >= 0) {
      closeQuietly(_tempFd);
      ::unlinkat(_dirFd, _tempName.c_str(), 0);
    }
    if (!_committed) abandon();
    closeQuietly(_dirFd);
  }

  // The temporary file the data goes to, created next to the reserved name.
  void createTemp() {
    const std::string name = "." + Uuid::v4() + ".part";
    _tempFd = ::openat(_dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (_tempFd < 0) throw systemError("Could not create a temporary file for " + _name);
    _tempName = name;
  }
  // Hands the temporary file over to the writer, which removes it should it fail.
  std::pair<int, std::string> takeTemp() {
    const int fd = _tempFd;
    _tempFd = -1;
    return {fd, _tempName};
  }
  FileReservation(const FileReservation&) = delete;
  FileReservation& operator=(const FileReservation&) = delete;

  int dirFd() const { return _dirFd; }
  const std::string& name() const { return _name; }
  std::string path() const { return (std::filesystem::path(_folder) / _name).string(); }

  // Gives the reserved name to the complete temporary file (replacing the empty placeholder).
  void commit(const std::string& tempName) {
    if (::renameat(_dirFd, tempName.c_str(), _dirFd, _name.c_str()) != 0) {
      throw systemError("Could not rename " + tempName + " to " + _name);
    }
    _committed = true;
  }
  // Removes the placeholder; true when it is gone.
  bool abandon() {
    if (_committed || _abandoned) return true;
    _abandoned = true;
    return ::unlinkat(_dirFd, _name.c_str(), 0) == 0 || errno == ENOENT;
  }

 private:
  int _dirFd;
  std::string _folder;
  std::string _name;
  int _tempFd = -1;
  std::string _tempName;
  bool _committed = false;
  bool _abandoned = false;
};

FileSaver::FileSaver(FileIoPool& pool, const Clock& clock, FileSaverOptions options)
    : _pool(pool), _clock(clock), _options(options) {}

std::string FileSaver::legalFileName(std::string_view name) {
  // Checked after the cut: a name that is not UTF-8 can be cut down to nothing, or to "..".
  std::string legal = cutUtf8(cleanSegment(name), maxNameBytes);
  if (legal.empty() || legal == "." || legal == "..") return "untitled";
  return legal;
}

std::vector<std::string> FileSaver::folderSegments(std::string_view offeredName, std::size_t maxDepth) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const auto slash = offeredName.find('/', start);
    if (slash == std::string_view::npos) break;  // the rest is the file's own name
    std::string segment = cutUtf8(cleanSegment(offeredName.substr(start, slash - start)), maxNameBytes);
    start = slash + 1;
    if (segment.empty() || segment == "." || segment == "..") continue;
    segments.push_back(std::move(segment));
    if (segments.size() > maxDepth) {
      throw std::runtime_error(fmt::format("Folders nested deeper than {} levels", maxDepth));
    }
  }
  return segments;
}

std::string FileSaver::candidateName(const std::string& legalName, int n) {
  if (n <= 1) return legalName;
  // Room for "-<number>": shorten the base, keeping a reasonable extension.
  static constexpr std::size_t room = 12;
  std::string name = legalName;
  if (name.size() + room > maxNameBytes) {
    const auto dot = name.rfind('.');
    const bool keepExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= 32;
    const std::string ext = keepExtension ? name.substr(dot) : std::string();
    const std::string base = keepExtension ? name.substr(0, dot) : name;
    name = cutUtf8(base, maxNameBytes - room - ext.size()) + ext;
  }
  return cutUtf8(FilePathStringExt::withCount(name, n), maxNameBytes);
}

namespace {

std::function<void()> makePrepareJob(std::shared_ptr<FileReservation>& reservation, std::string legal,
                                     std::vector<std::string> folders, std::string destinationDirectory,
                                     int maxNumbered) {
  return [&reservation, legal, folders, destinationDirectory, maxNumbered] {
    std::error_code ec;
    std::filesystem::create_directories(destinationDirectory, ec);
    if (ec) log().warning("Could not create directory", ec.message());
    // The destination itself is the user's choice and may be a link; nothing below it is followed.
    int dirFd = ::open(destinationDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) throw systemError("Could not open " + destinationDirectory);
    std::filesystem::path folder = destinationDirectory;
    for (const auto& segment : folders) {
      if (::mkdirat(dirFd, segment.c_str(), 0755) != 0 && errno != EEXIST) {
        log().warning("Could not create directory", std::strerror(errno));
      }
      const int next = ::openat(dirFd, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int openError = errno;
      ::close(dirFd);
      if (next < 0) {
        errno = openError;
        throw systemError("Could not open folder " + (folder / segment).string());
      }
      dirFd = next;
      folder /= segment;
    }
    for (int n = 1; n <= maxNumbered; ++n) {
      const std::string candidate = FileSaver::candidateName(legal, n);
      const int fd =
          ::openat(dirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) {
        ::close(fd);
        reservation = std::make_shared<FileReservation>(dirFd, folder.string(), candidate);
        reservation->createTemp();
        return;
      }
      if (errno != EEXIST) {
        const int error = errno;
        ::close(dirFd);
        errno = error;
        throw systemError("Could not create " + (folder / candidate).string());
      }
    }
    ::close(dirFd);
    throw std::runtime_error("No free name for " + legal);
  };
}

}  // namespace

asio::awaitable<SaveTarget> FileSaver::digestFilePathAndPrepareDirectory(const std::set<std::string>&,
                                                                         std::string fileName,
                                                                         std::string destinationDirectory) {
  const auto slash = fileName.rfind('/');
  const std::string legal = legalFileName(
      slash == std::string::npos ? std::string_view(fileName) : std::string_view(fileName).substr(slash + 1));
  const auto folders = folderSegments(fileName, _options.maxFolderDepth);
  const int maxNumbered = _options.maxNumberedNames;

  std::shared_ptr<FileReservation> reservation;
  // Jobs are built outside the coroutine: g++ 12 destroys lambdas made inside one twice.
  const auto prepareJob = makePrepareJob(reservation, legal, folders, destinationDirectory, maxNumbered);
  co_await _pool.run(prepareJob);
  SaveTarget target;
  target.path = reservation->path();
  target.fileName = reservation->name();
  target.reservation = std::move(reservation);
  co_return target;
}

namespace {

// What the pool's jobs of one save share with the coroutine; owned jointly so a job that is still
// running never writes from a freed buffer.
struct WriteState {
  std::shared_ptr<FileReservation> reservation;
  std::string tempName;
  int fd = -1;
  // Left uninitialised on purpose: zeroing two 1 MiB buffers per file dominated small transfers, and
  // an untouched page of a large allocation costs nothing.
  std::array<std::unique_ptr<char[]>, 2> buffers;
  std::uint64_t syncedUpTo = 0;

  ~WriteState() { closeQuietly(fd); }

  void writeAll(const char* data, std::size_t size, std::uint64_t offset) const {
    while (size > 0) {
      const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw systemError("Could not write " + reservation->name());
      }
      data += n;
      size -= static_cast<std::size_t>(n);
      offset += static_cast<std::uint64_t>(n);
    }
  }

  // Starts writing back what was written since the last flush without waiting for the disk, so the
  // page cache never holds more than one interval of this file.
  void flush(std::uint64_t upTo) {
    if (::sync_file_range(fd, static_cast<off_t>(syncedUpTo), static_cast<off_t>(upTo - syncedUpTo),
                          SYNC_FILE_RANGE_WRITE) != 0 &&
        errno != ENOSYS && errno != EINVAL) {
      throw systemError("Could not flush " + reservation->name());
    }
    syncedUpTo = upTo;
  }

  // Large files, whose writeback was started along the way, are synced before they get their name;
  // small ones are left to the page cache, since a sync per file would cap a batch of small files at
  // the disk's few hundred syncs a second.
  void finish() {
    if (syncedUpTo > 0 && ::fdatasync(fd) != 0 && errno != EINVAL) {
      throw systemError("Could not flush " + reservation->name());
    }
    // The received file is new here: both of its times are the moment it arrived.
    if (::futimens(fd, nullptr) != 0) log().warning("Could not set last modified time", std::strerror(errno));
    const int result = ::close(fd);
    fd = -1;
    if (result != 0) throw systemError("Could not close " + reservation->name());
    reservation->commit(tempName);
  }

  void discard() {
    closeQuietly(fd);
    const bool tempGone =
        tempName.empty() || ::unlinkat(reservation->dirFd(), tempName.c_str(), 0) == 0 || errno == ENOENT;
    if (!tempGone || !reservation->abandon()) log().warning("Could not delete file", std::strerror(errno));
  }
};

std::function<void()> job(std::shared_ptr<WriteState> state, void (WriteState::*step)()) {
  return [state, step] { ((*state).*step)(); };
}

// Writes one chunk; a non-zero `flushUpTo` then starts writing back everything up to it. The last
// chunk also completes the file in the same trip to the pool.
std::function<void()> writeJob(std::shared_ptr<WriteState> state, const char* buffer, std::size_t size,
                               std::uint64_t offset, std::uint64_t flushUpTo, bool last) {
  return [state, buffer, size, offset, flushUpTo, last] {
    state->writeAll(buffer, size, offset);
    if (flushUpTo > 0) state->flush(flushUpTo);
    if (last) state->finish();
  };
}

}  // namespace

asio::awaitable<SaveStats> FileSaver::saveFile(SaveTarget target, ByteStream& stream,
                                               std::function<void(std::uint64_t)> onProgress) {
  auto state = std::make_shared<WriteState>();
  state->reservation = target.reservation;
  for (auto& buffer : state->buffers) buffer.reset(new char[_options.chunkSize]);
  const auto executor = co_await asio::this_coro::executor;

  SaveStats stats;
  std::exception_ptr failure;
  std::shared_ptr<FileIoPool::Job> pending;
  try {
    std::tie(state->fd, state->tempName) = target.reservation->takeTemp();

    auto lastProgress = _clock.steadyNow();
    std::uint64_t flushedAt = 0;
    int current = 0;
    bool finished = false;
    for (;;) {
      char* buffer = state->buffers[current].get();
      const std::size_t n = co_await stream.read(buffer, _options.chunkSize);
      // The other buffer is written meanwhile; it must be done before this one is handed over.
      if (pending) co_await pending->wait();
      pending.reset();
      if (n == 0) break;
      const bool last = n < _options.chunkSize;
      const std::uint64_t offset = stats.bytes;
      stats.bytes += n;
      const bool flush = stats.bytes - flushedAt >= _options.flushInterval;
      if (flush) {
        flushedAt = stats.bytes;
        ++stats.flushes;
      }
      pending = _pool.start(executor, writeJob(state, buffer, n, offset, flush ? stats.bytes : 0, last));
      current ^= 1;
      if (const auto now = _clock.steadyNow(); now - lastProgress >= _options.progressInterval) {
        lastProgress = now;
        if (onProgress) onProgress(stats.bytes);
      }
      if (last) {
        co_await pending->wait();
        pending.reset();
        finished = true;
        break;
      }
    }
    if (!finished) {
      const auto finishJob = job(state, &WriteState::finish);
      co_await _pool.run(finishJob);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A write still running must end before its file is removed.
    if (pending) {
      try {
        co_await pending->wait();
      } catch (...) {
      }
    }
    const auto discardJob = job(state, &WriteState::discard);
    co_await _pool.run(discardJob);
    std::rethrow_exception(failure);
  }
  if (onProgress) onProgress(stats.bytes);
  co_return stats;
}

}  // namespace kestrow
