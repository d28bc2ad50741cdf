/*
 * Whole-file reads and crash-safe replacement on POSIX descriptors. Both write overloads go
 * through replaceWith, which creates missing parent folders and makes a unique temporary file
 * beside the target. It then sets the file's mode, lets a fill callback write the content, fsyncs,
 * closes, renames the file over the target and fsyncs the directory. TempFile closes and removes
 * the temporary file on any throw before the rename. The streaming overload writes through
 * DescriptorBuffer, which keeps the first write error rather than throwing from inside the stream.
 */
#include "core/persistence/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <ostream>
#include <streambuf>
#include <system_error>
#include <vector>

namespace kestrow {
namespace {

// Reads errno at once, so it must be called before anything else that may change errno.
std::system_error errnoError(const std::string& what, const std::filesystem::path& path) {
  return std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Closes the descriptor and removes the temporary file unless the rename happened.
class TempFile {
 public:
  explicit TempFile(std::string path) : _path(std::move(path)) {}
  ~TempFile() {
    if (_fd >= 0) ::close(_fd);
    if (!_committed) ::unlink(_path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int& fd() { return _fd; }
  // mkstemp rewrites the trailing XXXXXX of this buffer in place, so afterwards _path holds the
  // real name of the created file.
  char* buffer() { return _path.data(); }
  const std::string& path() const { return _path; }
  void closeFd() {
    // The descriptor is marked closed before close runs, so the destructor never closes it a
    // second time even when close fails and throws here.
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0) throw errnoError("Cannot close", _path);
  }
  void commit() { _committed = true; }

 private:
  std::string _path;
  int _fd = -1;
  bool _committed = false;
};

// Recurses up to the first folder that exists, then creates the missing ones from the top down; an
// empty path ends the recursion.
void createParents(const std::filesystem::path& dir, bool privateDir) {
  if (dir.empty()) return;
  std::error_code ec;
  // A failed check counts as absent; mkdir below then reports the real error.
  if (std::filesystem::is_directory(dir, ec)) return;
  createParents(dir.parent_path(), privateDir);
  if (::mkdir(dir.c_str(), privateDir ? 0700 : 0755) != 0) {
    // A file in the folder's place is named as such, not by what fails below it.
    if (errno == EEXIST && std::filesystem::is_directory(dir, ec)) return;
    throw errnoError("Cannot create the directory", dir);
  }
}

}  // namespace

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Below a file there is no file either: the write that follows names what is in the way.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw errnoError("Cannot open", path);
  }
  std::string content;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      // The error is built before close so that read's errno is not replaced by close's.
      auto error = errnoError("Cannot read", path);
      ::close(fd);
      throw error;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

namespace {

void writeAll(int fd, const char* data, std::size_t left, const std::string& path) {
  while (left > 0) {
    // write may accept only part of the data; the loop advances past what was written until
    // nothing is left, retrying on EINTR.
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw errnoError("Cannot write", path);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

// A stream buffer that writes to a descriptor in pieces of 64 KiB; a failed write fails the stream
// and keeps its errno for the message.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer(int fd, std::string path) : _fd(fd), _path(std::move(path)), _buffer(64 * 1024) {
    setp(_buffer.data(), _buffer.data() + _buffer.size());
  }
  std::optional<std::system_error> error() const { return _error; }

 protected:
  int_type overflow(int_type c) override {
    // Called when the put area is full: drains it, then stores c as the first character of the
    // emptied buffer. eof passed as c only drains.
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    // After the first failure every later drain fails too, so the stream stays failed and the
    // first error is the one kept.
    if (_error) return false;
    try {
      writeAll(_fd, pbase(), static_cast<std::size_t>(pptr() - pbase()), _path);
    } catch (const std::system_error& e) {
      _error = e;
      return false;
    }
    setp(_buffer.data(), _buffer.data() + _buffer.size());
    return true;
  }

  int _fd;
  std::string _path;
  std::vector<char> _buffer;
  std::optional<std::system_error> _error;
};

// Writes a temporary file next to `path` with `fill`, flushes it, and renames it over `path`.
void replaceWith(const std::filesystem::path& path, mode_t mode, bool privateDir,
                 const std::function<void(int fd, const std::string& tempPath)>& fill) {
  const auto dir = path.parent_path();
  createParents(dir, privateDir);

  // mkstemp requires the six trailing X characters. The temporary file sits in the target's folder
  // so the rename stays within one file system.
  TempFile temp(path.string() + ".tmp-XXXXXX");
  temp.fd() = ::mkstemp(temp.buffer());
  if (temp.fd() < 0) throw errnoError("Cannot create a temporary file for", path);
  // mkstemp creates 0600; widen or keep it before the content exists, so a secret is never readable.
  if (::fchmod(temp.fd(), mode) != 0) throw errnoError("Cannot set the mode of", temp.path());

  fill(temp.fd(), temp.path());
  // Data reaches the disk before the rename makes the new file visible, so a crash never leaves a
  // renamed but empty file.
  if (::fsync(temp.fd()) != 0) throw errnoError("Cannot flush", temp.path());
  temp.closeFd();
  if (::rename(temp.path().c_str(), path.c_str()) != 0) throw errnoError("Cannot replace", path);
  // After the rename the temporary name is gone, so the destructor must not unlink it.
  temp.commit();

  // Make the rename itself durable.
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

void AtomicFile::write(const std::filesystem::path& path, const std::string& content, mode_t mode,
                       bool privateDir) {
  replaceWith(path, mode, privateDir, [&](int fd, const std::string& tempPath) {
    writeAll(fd, content.data(), content.size(), tempPath);
  });
}

void AtomicFile::write(const std::filesystem::path& path, const std::function<void(std::ostream&)>& produce,
                       mode_t mode, bool privateDir) {
  replaceWith(path, mode, privateDir, [&](int fd, const std::string& tempPath) {
    DescriptorBuffer buffer(fd, tempPath);
    std::ostream out(&buffer);
    produce(out);
    // flush calls sync, which drains what is left in the buffer.
    out.flush();
    // The stored error is thrown first because it carries the real errno; a stream failed for
    // another reason gets a generic I/O error.
    if (auto error = buffer.error()) throw *error;
    if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), "Cannot write " + tempPath);
  });
}

std::filesystem::path AtomicFile::moveAside(const std::filesystem::path& path,
                                            std::chrono::system_clock::time_point now, std::error_code& ec) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  // The stamp, such as 20240102T030405Z in form, is 16 characters and fits the buffer.
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  auto aside = path;
  aside += std::string(".corrupt-") + stamp;
  // A taken name gets "-2", then "-3", and so on. If exists fails, it returns false and sets ec,
  // the loop stops, and the rename below reports its own result in ec.
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = path;
    aside += std::string(".corrupt-") + stamp + "-" + std::to_string(n);
  }
  // On failure, ec is set and the file stays in place, but the path it would have had is still
  // returned.
  std::filesystem::rename(path, aside, ec);
  return aside;
}

}  // namespace kestrow
