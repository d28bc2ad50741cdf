#include "core/net/files/file_saver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <array>
#include <atomic>
#include <boost/asio/this_coro.hpp>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/net/files/file_path_string_ext.h"
#include "core/net/files/folder_cache.h"
#include "core/runtime/logger.h"
#include "core/util/utf8.h"
#include "core/util/uuid.h"

namespace asio = boost::asio;

namespace kestrow {

namespace {

const Logger& log() {
  return Logger::named("FileSaver");
}

std::system_error systemError(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

// Cuts UTF-8 text to at most `maxBytes` without splitting a character. A character is at most four
// bytes: a longer run of continuation bytes is not UTF-8 and is cut where the limit falls, so a
// broken name can never shrink to nothing (or to "." and "..") here.
std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  while (end > 0 && maxBytes - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = maxBytes;
  return std::string(text.substr(0, end));
}

// A longer text after the last dot is taken for part of the name, not for its type.
constexpr std::size_t maxExtensionBytes = 32;

// Cuts a name as cutUtf8 does, but from the end of its base: "<long>.txt" stays a ".txt" file, which
// the file manager still opens with the right program.
std::string cutName(std::string_view name, std::size_t maxBytes) {
  if (name.size() <= maxBytes) return std::string(name);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > maxExtensionBytes) {
    return cutUtf8(name, maxBytes);
  }
  const std::string_view extension = name.substr(dot);
  return cutUtf8(name.substr(0, dot), maxBytes - extension.size()) + std::string(extension);
}

bool isSpecialName(std::string_view name) {
  return name.empty() || name == "." || name == "..";
}

std::string cleanSegment(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (const std::size_t length = directionalControlAt(segment, i)) {
      out += '_';
      i += length - 1;
      continue;
    }
    const char c = segment[i];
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

namespace {

// Partial files are hidden and named ".kestrow-<uuid>.part", a pattern only this program makes: what
// a crash leaves behind is told apart from everything else in the folder by its name alone.
constexpr std::string_view partialPrefix = ".kestrow-";
constexpr std::string_view partialSuffix = ".part";

bool isPartialName(std::string_view name) {
  static constexpr std::size_t uuidSize = 36;
  if (name.size() != partialPrefix.size() + uuidSize + partialSuffix.size() ||
      !name.starts_with(partialPrefix) || !name.ends_with(partialSuffix)) {
    return false;
  }
  const std::string_view uuid = name.substr(partialPrefix.size(), uuidSize);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A partial file is locked (flock) while its upload runs; a sweep removes only unlocked ones. Within
// this process creating-and-locking and sweeping also exclude each other, so a sweep never sees a
// partial file between its creation and its lock.
std::mutex& partialFilesMutex() {
  static std::mutex mutex;
  return mutex;
}

// `base / part` as std::filesystem::path joins them (an absolute part replaces the base), without
// taking either apart: every received file's path is put together here.
std::string joinPath(std::string base, std::string_view part) {
  if (!part.empty() && part.front() == '/') return std::string(part);
  if (!base.empty() && base.back() != '/') base += '/';
  base += part;
  return base;
}

std::atomic<bool>& unnamedFilesBroken() {
  static std::atomic<bool> broken{false};
  return broken;
}

// Files with no name (O_TMPFILE) are named by linking their descriptor's entry under /proc.
bool unnamedFilesUsable() {
  static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
  return procMounted && !unnamedFilesBroken().load(std::memory_order_relaxed);
}

// An unnamed file is named most cheaply through its own descriptor (AT_EMPTY_PATH): Linux 6.10 and
// later allow it for a file the caller opened, earlier ones only with the right to read any folder.
// Where it is refused, the file is named through its entry under /proc, one path walk more per file.
std::atomic<bool>& linkByDescriptorRefused() {
  static std::atomic<bool> refused{false};
  return refused;
}

void unnamedFilesFailed() {
  if (!unnamedFilesBroken().exchange(true)) {
    log().warning("Received files are written under a temporary name from now on", std::strerror(errno));
  }
}

// Removes the partial files that no running upload holds, left by a crash or a killed process.
void sweepPartialFiles(int dirFd, const std::string& folder) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (isPartialName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const auto& name : names) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
        log().info("Removed an incomplete file left behind: " +
                   (std::filesystem::path(folder) / name).string());
      }
    }
    ::close(fd);
  }
}

}  // namespace

// The buffers of the last save, kept for the next one. A small file's pair then costs no allocation:
// two fresh 4 KiB buffers per file made the allocator sort its lists of small free blocks each time.
class ChunkBuffers {
 public:
  explicit ChunkBuffers(std::size_t size) : _size(size) {}

  std::unique_ptr<char[]> take() {
    {
      std::lock_guard lock(_mutex);
      if (!_kept.empty()) {
        auto buffer = std::move(_kept.back());
        _kept.pop_back();
        return buffer;
      }
    }
    // Left uninitialised on purpose: every byte written comes from the stream first.
    return std::unique_ptr<char[]>(new char[_size]);
  }

  void give(std::unique_ptr<char[]> buffer) {
    std::lock_guard lock(_mutex);
    if (buffer && _kept.size() < maxKept) _kept.push_back(std::move(buffer));
  }

 private:
  static constexpr std::size_t maxKept = 2;  // one save's pair; saves at once take new ones
  const std::size_t _size;
  std::mutex _mutex;
  std::vector<std::unique_ptr<char[]>> _kept;
};

// One received file on its way: the data goes to a file with no name in the target folder or, where
// the filesystem has no such files, to a locked partial file in the destination folder; the file's
// final name is claimed only once it is complete, so no name ever shows an incomplete or empty file,
// not even after a crash. Holds the destination and the target folder open.
class FileReservation {
 public:
  FileReservation(std::shared_ptr<const OpenFolder> folder, std::string legalName, std::string name,
                  int maxNumbered, bool tryUnnamed)
      : _tryUnnamed(tryUnnamed),
        _folder(std::move(folder)),
        _legalName(std::move(legalName)),
        _name(std::move(name)),
        _maxNumbered(maxNumbered) {}
  ~FileReservation() {
    closeQuietly(_fd);
    if (!_committed && !_partialName.empty()) ::unlinkat(_folder->rootFd, _partialName.c_str(), 0);
    closeQuietly(_holdFd);
  }
  FileReservation(const FileReservation&) = delete;
  FileReservation& operator=(const FileReservation&) = delete;

  void createPartial() {
    // Where the filesystem has them, the data goes to a file with no name at all, in the target
    // folder itself: nothing is left behind by a crash, no other run can take it for a leftover, and
    // the name is made once, by linking the complete file.
    if (_tryUnnamed && unnamedFilesUsable()) {
      _fd = ::openat(_folder->folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
      if (_fd >= 0) {
        _unnamed = true;
        return;
      }
    }
    // A folder deleted since it was opened refuses unnamed files the same way as a kernel without
    // them, and a partial file goes to the destination: the loss would show only at the name.
    if (struct stat folder{}; ::fstat(_folder->folderFd, &folder) == 0 && folder.st_nlink == 0) {
      errno = ENOENT;
      throw systemError("Could not create a file in " + _folder->path);
    }
    const std::string name = std::string(partialPrefix) + Uuid::v4() + std::string(partialSuffix);
    std::lock_guard lock(partialFilesMutex());
    _fd = ::openat(_folder->rootFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (_fd < 0) throw systemError("Could not create a temporary file for " + _name);
    _partialName = name;
    // The lock lives on a duplicate, so that it holds until the name is claimed, past the close of
    // the written descriptor (whose close reports late write errors).
    _holdFd = ::fcntl(_fd, F_DUPFD_CLOEXEC, 0);
    if (_holdFd < 0 || ::flock(_holdFd, LOCK_EX | LOCK_NB) != 0) {
      log().warning("Could not lock " + name, std::strerror(errno));
    }
  }
  // The descriptor to write to; it stays this reservation's.
  int fd() const { return _fd; }

  const std::string& name() const { return _name; }
  std::string path() const { return joinPath(_folder->path, _name); }

  // Closes the written file and gives it the first of its candidate names that is free now; never
  // replaces anything. Returns the final path. A close that reports a late write error fails the
  // file, whichever way it was written.
  std::string commit() {
    if (!_unnamed) {
      const int result = ::close(std::exchange(_fd, -1));
      if (result != 0) throw systemError("Could not close " + _name);
    }
    for (int n = 1; n <= _maxNumbered; ++n) {
      const std::string candidate = FileSaver::candidateName(_legalName, n);
      if (claim(candidate)) {
        _committed = true;
        _name = candidate;
        closeQuietly(_holdFd);
        // An unnamed file is linked through its open descriptor, so it is closed only now; a close
        // that fails takes the name back.
        if (_unnamed && ::close(std::exchange(_fd, -1)) != 0) {
          const int error = errno;
          ::unlinkat(_folder->folderFd, candidate.c_str(), 0);
          errno = error;
          throw systemError("Could not close " + candidate);
        }
        return path();
      }
    }
    throw std::runtime_error("No free name for " + _legalName);
  }

  void discard() {
    closeQuietly(_fd);
    if (!_partialName.empty() && ::unlinkat(_folder->rootFd, _partialName.c_str(), 0) != 0 &&
        errno != ENOENT) {
      log().warning("Could not delete file", std::strerror(errno));
    }
    _partialName.clear();
    closeQuietly(_holdFd);
  }

 private:
  // True when `name` now names the complete file; false when the name is taken.
  bool claim(const std::string& name) {
    const int folderFd = _folder->folderFd;
    if (_unnamed) {
      bool byDescriptorRefused = false;
      if (!linkByDescriptorRefused().load(std::memory_order_relaxed)) {
        if (::linkat(_fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno == EEXIST) return false;
        byDescriptorRefused = errno == ENOENT || errno == EPERM || errno == EINVAL;
      }
      char self[40];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", _fd);
      if (::linkat(AT_FDCWD, self, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (byDescriptorRefused) linkByDescriptorRefused().store(true, std::memory_order_relaxed);
        return true;
      }
      if (errno == EEXIST) return false;
      // This file is lost, but the next ones go the named way.
      const int error = errno;
      unnamedFilesFailed();
      errno = error;
      throw systemError("Could not name the received file " + name);
    }
    const int rootFd = _folder->rootFd;
    const char* from = _partialName.c_str();
    if (_renameNoReplace) {
      if (::renameat2(rootFd, from, folderFd, name.c_str(), RENAME_NOREPLACE) == 0) return true;
      if (errno == EEXIST) return false;
      if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        throw systemError("Could not rename " + _partialName + " to " + name);
      }
      // This filesystem refuses the flag: a second link is just as exclusive.
      _renameNoReplace = false;
    }
    if (::linkat(rootFd, from, folderFd, name.c_str(), 0) == 0) {
      if (::unlinkat(rootFd, from, 0) != 0) log().warning("Could not delete file", std::strerror(errno));
      return true;
    }
    if (errno == EEXIST) return false;
    throw systemError("Could not link " + _partialName + " to " + name);
  }

  bool _tryUnnamed;
  std::shared_ptr<const OpenFolder> _folder;
  std::string _legalName;
  std::string _name;
  int _maxNumbered;
  int _fd = -1;
  // The lock of a named partial file.
  int _holdFd = -1;
  bool _unnamed = false;
  std::string _partialName;
  bool _committed = false;
  bool _renameNoReplace = true;
};

FileSaver::FileSaver(FileIoPool& pool, const Clock& clock, FileSaverOptions options)
    : _pool(pool),
      _clock(clock),
      _options(options),
      _folders(std::make_shared<FolderCache>(clock, options.keepFoldersOpen)),
      _buffers(std::make_shared<ChunkBuffers>(options.chunkSize)) {}

bool FileSaver::writesInline() const {
  return _clock.steadyNow() >= _poolUntil;
}

void FileSaver::runInline(const std::function<void()>& step) {
  const auto started = _clock.steadyNow();
  step();
  if (const auto now = _clock.steadyNow(); now - started > _options.inlineWriteLimit) {
    _poolUntil = now + _options.poolAfterSlowWrite;
  }
}

std::string FileSaver::legalFileName(std::string_view name) {
  // Checked after the cut as well: the cut of a name that is not UTF-8 must not make it special.
  std::string legal = cutName(cleanSegment(name), maxNameBytes);
  if (isSpecialName(legal)) return "untitled";
  // A peer's file must never pass for one of our partial files: the next sweep would delete it.
  if (isPartialName(legal)) legal.front() = '_';
  return legal;
}

std::string FileSaver::savedName(std::string_view offeredName) {
  std::string name;
  for (auto& folder : folderSegments(offeredName, std::numeric_limits<std::size_t>::max())) {
    (name += folder) += '/';
  }
  const auto slash = offeredName.rfind('/');
  return name + legalFileName(slash == std::string_view::npos ? offeredName : offeredName.substr(slash + 1));
}

std::vector<std::string> FileSaver::folderSegments(std::string_view offeredName, std::size_t maxDepth) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const auto slash = offeredName.find('/', start);
    if (slash == std::string_view::npos) break;  // the rest is the file's own name
    const auto segment = offeredName.substr(start, slash - start);
    start = slash + 1;
    std::string legal = cutUtf8(cleanSegment(segment), maxNameBytes);
    if (isSpecialName(legal)) continue;
    segments.push_back(std::move(legal));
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
  const std::string name = cutName(legalName, maxNameBytes - room);
  return cutUtf8(FilePathStringExt::withCount(name, n), maxNameBytes);
}

// What one received file needs made on the disk before its first byte is written.
struct ReservationRequest {
  std::string legal;
  std::vector<std::string> folders;
  std::string destinationDirectory;
  int maxNumbered = 0;
  bool sweep = false;      // the destination's first use clears what an earlier run left there
  bool guessName = false;  // the free name now, for showing before the file is complete
  bool tryUnnamed = true;
};

namespace {

// Opens the destination and the folders of one file under it, making what is missing.
std::shared_ptr<const OpenFolder> openFolder(const std::string& destinationDirectory,
                                             const std::vector<std::string>& folders) {
  auto open = std::make_shared<OpenFolder>();
  // The destination itself is the user's choice and may be a link; nothing below it is followed. It
  // is made when missing.
  open->rootFd = ::open(destinationDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (open->rootFd < 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(destinationDirectory, ec);
    if (ec) log().warning("Could not create directory", ec.message());
    open->rootFd = ::open(destinationDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (open->rootFd < 0) throw systemError("Could not open " + destinationDirectory);
  open->folderFd = open->rootFd;
  std::filesystem::path folder = destinationDirectory;
  for (const auto& segment : folders) {
    const int dirFd = open->folderFd;
    if (::mkdirat(dirFd, segment.c_str(), 0755) != 0 && errno != EEXIST) {
      log().warning("Could not create directory", std::strerror(errno));
    }
    const int next = ::openat(dirFd, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) throw systemError("Could not open folder " + (folder / segment).string());
    if (dirFd != open->rootFd) ::close(dirFd);
    open->folderFd = next;
    folder /= segment;
  }
  open->path = folder.string();
  return open;
}

// Opens (or takes from the cache) the folders of one file and creates its partial file. Runs on the
// pool or, for a deferred target, where its first write runs.
std::shared_ptr<FileReservation> prepareReservation(const ReservationRequest& request, FolderCache& cache) {
  std::string key = request.destinationDirectory;
  for (const auto& segment : request.folders) (key += '\0') += segment;
  auto folder = cache.find(key);
  const bool cached = folder != nullptr;
  if (!folder) {
    folder = openFolder(request.destinationDirectory, request.folders);
    cache.keep(key, folder);
  }
  if (request.sweep) {
    std::lock_guard lock(partialFilesMutex());
    sweepPartialFiles(folder->rootFd, request.destinationDirectory);
  }
  // The name the file would get now, when it is shown before the file is complete; the free one at
  // completion is what counts.
  std::string name = request.legal;
  for (int n = 1; request.guessName && n <= request.maxNumbered; ++n) {
    name = FileSaver::candidateName(request.legal, n);
    struct stat info {};
    if (::fstatat(folder->folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) break;
  }
  auto reservation =
      std::make_shared<FileReservation>(folder, request.legal, name, request.maxNumbered, request.tryUnnamed);
  try {
    reservation->createPartial();
  } catch (const std::system_error&) {
    if (!cached) throw;
    // The kept folder may have been deleted or replaced since: once more from its path.
    cache.forget(key);
    folder = openFolder(request.destinationDirectory, request.folders);
    cache.keep(key, folder);
    reservation = std::make_shared<FileReservation>(folder, request.legal, name, request.maxNumbered,
                                                    request.tryUnnamed);
    reservation->createPartial();
  }
  return reservation;
}

std::function<void()> makePrepareJob(std::shared_ptr<FileReservation>& reservation,
                                     ReservationRequest request, std::shared_ptr<FolderCache> cache) {
  return [&reservation, request = std::move(request), cache = std::move(cache)] {
    reservation = prepareReservation(request, *cache);
  };
}

}  // namespace

ReservationRequest FileSaver::reservationRequest(const std::string& fileName,
                                                 std::string destinationDirectory) {
  const auto slash = fileName.rfind('/');
  ReservationRequest request;
  request.legal = legalFileName(slash == std::string::npos ? std::string_view(fileName)
                                                           : std::string_view(fileName).substr(slash + 1));
  request.folders = folderSegments(fileName, _options.maxFolderDepth);
  request.maxNumbered = _options.maxNumberedNames;
  // The first use of a destination clears what an earlier run of this program left there.
  request.sweep = _sweptDestinations.insert(destinationDirectory).second;
  request.destinationDirectory = std::move(destinationDirectory);
  request.tryUnnamed = _options.unnamedPartialFiles;
  return request;
}

asio::awaitable<SaveTarget> FileSaver::digestFilePathAndPrepareDirectory(const std::set<std::string>&,
                                                                         std::string fileName,
                                                                         std::string destinationDirectory) {
  auto request = reservationRequest(fileName, std::move(destinationDirectory));
  request.guessName = true;
  std::shared_ptr<FileReservation> reservation;
  // Jobs are built outside the coroutine: g++ 12 destroys lambdas made inside one twice.
  const auto prepareJob = makePrepareJob(reservation, std::move(request), _folders);
  co_await _pool.run(prepareJob);
  const auto executor = co_await asio::this_coro::executor;
  _folders->releaseWhenDue(executor);
  SaveTarget target;
  target.path = reservation->path();
  target.fileName = reservation->name();
  target.reservation = std::move(reservation);
  co_return target;
}

SaveTarget FileSaver::deferredTarget(std::string fileName, std::string destinationDirectory) {
  auto request = reservationRequest(fileName, std::move(destinationDirectory));
  std::string path = request.destinationDirectory;
  for (const auto& segment : request.folders) path = joinPath(std::move(path), segment);
  SaveTarget target;
  target.path = joinPath(std::move(path), request.legal);
  target.fileName = request.legal;
  target.prepare = [request = std::move(request), cache = _folders] {
    return prepareReservation(request, *cache);
  };
  return target;
}

namespace {

// What the pool's jobs of one save share with the coroutine; owned jointly so a job that is still
// running never writes from a freed buffer.
struct WriteState {
  std::shared_ptr<FileReservation> reservation;
  // Makes the reservation in the first job when the target was deferred.
  std::function<std::shared_ptr<FileReservation>()> prepare;
  int fd = -1;  // the reservation's, borrowed
  std::string finalPath;
  std::shared_ptr<ChunkBuffers> bufferPool;
  std::array<std::unique_ptr<char[]>, 2> buffers;

  ~WriteState() {
    for (auto& buffer : buffers) bufferPool->give(std::move(buffer));
  }

  // The partial file, opened by the first job that needs it.
  void open() {
    if (!reservation) reservation = prepare();
    if (fd < 0) fd = reservation->fd();
  }

  void writeAll(const char* data, std::size_t size, std::uint64_t offset) {
    open();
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

  // The file is left to the page cache, as a web server or a browser leaves a download: waiting for
  // the disk (a sync per file, or writeback forced along the way) held a fast network to the disk's
  // pace. A crash of this program loses nothing complete: the name is claimed only after the last
  // byte is written.
  void finish() {
    // The partial file was made for this upload: its times are already those of its arrival.
    open();
    fd = -1;
    finalPath = reservation->commit();
  }

  void discard() {
    fd = -1;
    if (reservation) reservation->discard();
  }
};

std::function<void()> unlinkJob(std::string path) {
  return [path = std::move(path)] {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw systemError("Could not remove " + path);
  };
}

std::function<void()> job(std::shared_ptr<WriteState> state, void (WriteState::*step)()) {
  return [state, step] { ((*state).*step)(); };
}

// Writes one chunk; the last chunk also completes the file in the same step.
std::function<void()> writeJob(std::shared_ptr<WriteState> state, const char* buffer, std::size_t size,
                               std::uint64_t offset, bool last) {
  return [state, buffer, size, offset, last] {
    state->writeAll(buffer, size, offset);
    if (last) state->finish();
  };
}

}  // namespace

asio::awaitable<SaveStats> FileSaver::saveFile(SaveTarget target, ByteStream& stream,
                                               std::function<void(std::uint64_t)> onProgress) {
  auto state = std::make_shared<WriteState>();
  state->reservation = target.reservation;
  state->prepare = std::move(target.prepare);
  // Reads as large as a chunk, or one byte more than a smaller file says it is: a whole small body
  // then arrives in one read, shorter than asked for, which marks it as the last.
  const std::optional<std::uint64_t> hint = stream.sizeHint();
  const std::size_t chunk =
      hint ? static_cast<std::size_t>(std::min<std::uint64_t>(_options.chunkSize, *hint + 1))
           : _options.chunkSize;
  state->bufferPool = _buffers;
  for (auto& buffer : state->buffers) buffer = _buffers->take();
  const auto executor = co_await asio::this_coro::executor;

  SaveStats stats;
  std::exception_ptr failure;
  std::shared_ptr<FileIoPool::Job> pending;
  try {
    auto lastProgress = _clock.steadyNow();
    int current = 0;
    bool finished = false;
    for (;;) {
      char* buffer = state->buffers[current].get();
      const std::size_t n = co_await stream.read(buffer, chunk);
      // The other buffer is written meanwhile; it must be done before this one is handed over.
      if (pending) co_await pending->wait();
      pending.reset();
      if (n == 0) break;
      const bool last = n < chunk;
      const std::uint64_t offset = stats.bytes;
      stats.bytes += n;
      auto write = writeJob(state, buffer, n, offset, last);
      if (writesInline()) {
        runInline(write);
      } else {
        pending = _pool.start(executor, std::move(write));
      }
      current ^= 1;
      if (const auto now = _clock.steadyNow(); now - lastProgress >= _options.progressInterval) {
        lastProgress = now;
        if (onProgress) onProgress(stats.bytes);
      }
      if (last) {
        if (pending) co_await pending->wait();
        pending.reset();
        finished = true;
        break;
      }
    }
    if (!finished) {
      const auto finishJob = job(state, &WriteState::finish);
      if (writesInline()) {
        runInline(finishJob);
      } else {
        co_await _pool.run(finishJob);
      }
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
    _folders->releaseWhenDue(executor);
    std::rethrow_exception(failure);
  }
  _folders->releaseWhenDue(executor);
  if (onProgress) onProgress(stats.bytes);
  stats.path = state->finalPath;
  co_return stats;
}

asio::awaitable<void> FileSaver::withdraw(std::string path) {
  const auto removeJob = unlinkJob(std::move(path));
  try {
    co_await _pool.run(removeJob);
  } catch (const std::exception& e) {
    log().warning("Could not remove a received file", e.what());
  }
}

}  // namespace kestrow
