#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/model/cross_file.h"
#include "core/model/date_time.h"
#include "core/net/files/file_info.h"

namespace kestrow {

// A file chosen in the open-file dialog, dropped on the window or pasted: its path, and the name and
// modification time the dialog or drop target reports.
struct PickedFile {
  std::string path;
  std::string name;
  std::optional<DateTime> lastModified;
};

// Turns each kind of source into an item of the send selection. Each is awaited by AddFilesAction.
// Photo-library assets and installed applications belong to other platforms and have no converter
// here.
struct CrossFileConverters {
  // A file of the local file system (start arguments, a second start, the file manager). Throws
  // std::filesystem::filesystem_error when the file cannot be read.
  static boost::asio::awaitable<CrossFile> convertFile(std::string path);
  static boost::asio::awaitable<CrossFile> convertPickedFile(PickedFile file);
  static boost::asio::awaitable<CrossFile> convertFileInfo(FileInfo info);

  // The same conversions without waiting.
  static CrossFile fileToCrossFile(const std::string& path);
  static CrossFile pickedToCrossFile(const PickedFile& file);
  static CrossFile fileInfoToCrossFile(const FileInfo& info);
};

}  // namespace kestrow
