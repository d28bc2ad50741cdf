#include "core/persistence/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kestrow {
namespace {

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
  char* buffer() { return _path.data(); }
  const std::string& path() const { return _path; }
  void closeFd() {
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

void createParents(const std::filesystem::path& dir, bool privateDir) {
  if (dir.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return;
  createParents(dir.parent_path(), privateDir);
  if (::mkdir(dir.c_str(), privateDir ? 0700 : 0755) != 0 && errno != EEXIST) {
    throw errnoError("Cannot create the directory", dir);
  }
}

}  // namespace

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw errnoError("Cannot open", path);
  }
  std::string content;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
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

void AtomicFile::write(const std::filesystem::path& path, const std::string& content, mode_t mode,
                       bool privateDir) {
  const auto dir = path.parent_path();
  createParents(dir, privateDir);

  TempFile temp(path.string() + ".tmp-XXXXXX");
  temp.fd() = ::mkstemp(temp.buffer());
  if (temp.fd() < 0) throw errnoError("Cannot create a temporary file for", path);
  // mkstemp creates 0600; widen or keep it before the content exists, so a secret is never readable.
  if (::fchmod(temp.fd(), mode) != 0) throw errnoError("Cannot set the mode of", temp.path());

  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(temp.fd(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw errnoError("Cannot write", temp.path());
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd()) != 0) throw errnoError("Cannot flush", temp.path());
  temp.closeFd();
  if (::rename(temp.path().c_str(), path.c_str()) != 0) throw errnoError("Cannot replace", path);
  temp.commit();

  // Make the rename itself durable.
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace kestrow
