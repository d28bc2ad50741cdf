/*
 * Implements two request bodies: a shared text handed out from an offset, and an open regular file
 * whose size is fixed at open and whose start can be read ahead into memory. A file's read hands
 * out the read-ahead bytes first. It then continues with plain reads from the descriptor, whose
 * offset already sits past them.
 */
#include "core/net/http/body_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace kestrow {

std::shared_ptr<StringBodySource> StringBodySource::json(const nlohmann::ordered_json& value) {
  // Compact output, and invalid UTF-8 in strings is replaced rather than thrown on.
  return std::make_shared<StringBodySource>(
      value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
      "application/json; charset=utf-8");
}

boost::asio::awaitable<std::size_t> StringBodySource::read(char* data, std::size_t size) {
  // Past the end n is 0, which marks the end of the body.
  const std::size_t n = std::min(size, _text->size() - _offset);
  std::memcpy(data, _text->data() + _offset, n);
  _offset += n;
  co_return n;
}

FileBodySource::FileBodySource(const std::filesystem::path& path) : _name(path.filename().string()) {
  _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (_fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
  struct stat info {};
  // The destructor does not run when the constructor throws, so the descriptor is closed here.
  if (::fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(_fd);
    throw std::system_error(EINVAL, std::generic_category(), "Not a regular file: " + path.string());
  }
  _size = static_cast<std::uint64_t>(info.st_size);
}

FileBodySource::~FileBodySource() {
  if (_fd >= 0) ::close(_fd);
}

void FileBodySource::readAhead(std::size_t bytes) {
  // A second call while a head is still held does nothing.
  if (!_head.empty() || bytes == 0) return;
  // Capped at the size taken at open: 128 KiB asked of a 10 KiB file reserves 10 KiB.
  _head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, _size)));
  std::size_t filled = 0;
  while (filled < _head.size()) {
    const auto n = ::read(_fd, _head.data() + filled, _head.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "Cannot read " + _name);
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // A file that ended early keeps only what was read.
  _head.resize(filled);
}

boost::asio::awaitable<std::size_t> FileBodySource::read(char* data, std::size_t size) {
  if (_headOffset < _head.size()) {
    const std::size_t n = std::min(size, _head.size() - _headOffset);
    std::memcpy(data, _head.data() + _headOffset, n);
    _headOffset += n;
    if (_headOffset == _head.size()) {
      // Swapping with an empty string frees the head's memory once all of it is handed out.
      std::string().swap(_head);
      _headOffset = 0;
    }
    // A call never mixes head bytes with file bytes, so the next call goes to the descriptor.
    co_return n;
  }
  for (;;) {
    const auto n = ::read(_fd, data, size);
    if (n >= 0) co_return static_cast<std::size_t>(n);
    // Interrupted reads are retried, and any other error throws.
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "Cannot read " + _name);
  }
}

std::string FileBodySource::describe() const {
  return "<file " + _name + ", " + std::to_string(_size) + " bytes>";
}

}  // namespace kestrow
