#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/shared_bytes.h"

namespace kestrow {

// A failure the platform's picker reports. The code "CANCELED" means the user closed it.
struct PickerError {
  std::string code;
  std::string message;
};

// What a native file or folder dialog answered: the chosen paths (none when it was cancelled), or
// the platform's error.
struct FileDialogAnswer {
  std::vector<std::string> paths;
  std::optional<PickerError> error;
};

// The native open-files and choose-folder dialogs. Called on the core loop; `done` is called once, on
// the core loop, when the dialog has closed.
class FileDialogService {
 public:
  // Which files the open-files dialog lists: any, or pictures or videos only (this build has no photo
  // library: the photo and video options open the file dialog on those types).
  enum class Filter { any, images, videos };

  virtual ~FileDialogService() = default;
  // Several files may be chosen.
  virtual void openFiles(Filter filter, std::function<void(FileDialogAnswer)> done) = 0;
  // At most one folder.
  virtual void pickDirectory(std::function<void(FileDialogAnswer)> done) = 0;
};

// What the clipboard holds, as the paste pick reads it.
struct ClipboardContent {
  // Local files and folders on it (copied in a file manager).
  std::vector<std::string> filePaths;
  // Its plain text, when it has text data (the empty text included).
  std::optional<std::string> text;
  // An image's encoded bytes. A reader may leave it out when there are files or text: the paste
  // takes the image only when there are neither.
  std::optional<SharedBytes> image;
};

// The system clipboard. Called on the core loop; `done` is called once, on the core loop.
class ClipboardReader {
 public:
  virtual ~ClipboardReader() = default;
  virtual void read(std::function<void(ClipboardContent)> done) = 0;
};

}  // namespace kestrow
