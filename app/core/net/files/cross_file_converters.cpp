/*
 * Converts three file sources into a CrossFile: a path read with stat, a picked file, and a
 * FileInfo record. The file type is always guessed from the file name. Failing filesystem reads
 * become std::filesystem::filesystem_error carrying the path. The coroutine wrappers run the same
 * conversions and raise any such error when awaited.
 */
#include "core/net/files/cross_file_converters.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "core/net/files/file_path_string_ext.h"

namespace kestrow {

namespace {

DateTime utcFromTimespec(const timespec& time) {
  // Whole seconds become microseconds and nanoseconds are truncated to microseconds: 2 s and
  // 1,500,999 ns give 2,001,500 µs.
  const std::int64_t micros = static_cast<std::int64_t>(time.tv_sec) * 1'000'000 + time.tv_nsec / 1000;
  return DateTime::fromMicrosecondsSinceEpoch(micros, true);
}

}  // namespace

CrossFile CrossFileConverters::fileToCrossFile(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so size and times are those of the target; errno is read
  // immediately, before anything can change it.
  if (::stat(path.c_str(), &info) != 0) {
    throw std::filesystem::filesystem_error("Could not read the file", path,
                                            std::error_code(errno, std::generic_category()));
  }
  CrossFile file;
  file.name = FilePathStringExt::fileName(path);
  file.fileType = FilePathStringExt::guessFileType(file.name);
  file.size = static_cast<std::int64_t>(info.st_size);
  file.path = path;
  // st_mtim and st_atim are the POSIX nanosecond time fields; only this conversion fills
  // lastAccessed.
  file.lastModified = utcFromTimespec(info.st_mtim);
  file.lastAccessed = utcFromTimespec(info.st_atim);
  return file;
}

CrossFile CrossFileConverters::pickedToCrossFile(const PickedFile& picked) {
  CrossFile file;
  file.name = picked.name;
  // The type is guessed from the file name in the path, not from the picked display name, which
  // may differ.
  file.fileType = FilePathStringExt::guessFileType(FilePathStringExt::fileName(picked.path));
  std::error_code ec;
  // The error_code overload does not throw, so the failure can be rethrown with this message and
  // the picked path.
  const auto size = std::filesystem::file_size(picked.path, ec);
  if (ec) throw std::filesystem::filesystem_error("Could not read the file", picked.path, ec);
  file.size = static_cast<std::int64_t>(size);
  file.path = picked.path;
  file.lastModified = picked.lastModified;
  return file;
}

CrossFile CrossFileConverters::fileInfoToCrossFile(const FileInfo& info) {
  CrossFile file;
  file.name = info.name;
  file.fileType = FilePathStringExt::guessFileType(info.name);
  file.size = info.size;
  // The record's uri is stored as the path unchanged, and its lastModified is read as milliseconds
  // since the epoch.
  file.path = info.uri;
  file.lastModified = DateTime::fromMillisecondsSinceEpoch(info.lastModified, true);
  return file;
}

boost::asio::awaitable<CrossFile> CrossFileConverters::convertFile(std::string path) {
  // The conversion runs synchronously when the coroutine is first resumed; a stat failure surfaces
  // at the co_await.
  co_return fileToCrossFile(path);
}

boost::asio::awaitable<CrossFile> CrossFileConverters::convertPickedFile(PickedFile file) {
  co_return pickedToCrossFile(file);
}

boost::asio::awaitable<CrossFile> CrossFileConverters::convertFileInfo(FileInfo info) {
  co_return fileInfoToCrossFile(info);
}

}  // namespace kestrow
