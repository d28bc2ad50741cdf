#pragma once

#include <sys/types.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace kestrow {

// Whole-file reads and crash-safe replacement. A reader never sees a half-written store: the new
// content goes to a temporary file in the same directory, is flushed to disk, and then renamed over
// the old one, so a crash leaves either the old or the new file.
class AtomicFile {
 public:
  // The whole content, or none when the file does not exist (also when a file stands where one of its
  // folders should). Throws std::system_error on any other failure (no permission, a directory in its
  // place, ...).
  static std::optional<std::string> read(const std::filesystem::path& path);

  // Replaces the file with `content`, creating missing parent directories (mode 0700 when
  // `privateDir`). The new file gets `mode` before any byte is written. Throws std::system_error and
  // leaves the old file untouched on failure.
  static void write(const std::filesystem::path& path, const std::string& content, mode_t mode,
                    bool privateDir = false);
  // The same for a content that `produce` writes to the stream, which goes to the file in pieces: a
  // large content is never held whole as text. What `produce` throws leaves the old file as well.
  static void write(const std::filesystem::path& path, const std::function<void(std::ostream&)>& produce,
                    mode_t mode, bool privateDir = false);

  // Renames a damaged file aside to "<file>.corrupt-<UTC stamp>" (with "-2", "-3", ... when that name
  // is taken) so that it is kept, never overwritten. Returns the new path, or sets `ec` and leaves the
  // file where it was.
  static std::filesystem::path moveAside(const std::filesystem::path& path,
                                         std::chrono::system_clock::time_point now, std::error_code& ec);
};

}  // namespace kestrow
