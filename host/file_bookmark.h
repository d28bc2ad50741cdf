#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "path_set.h"

namespace kestrow {

using BookmarkData = std::vector<std::uint8_t>;

// A file bookmark of our own: the file's canonical path with its device, inode and modification
// time. It resolves only while that very file is still at that path, unchanged and readable; a file
// replaced by another one (or by a symlink) under the same name does not resolve.
//
// Makes the bookmark of the file at `path` (made absolute against the current directory; symlinks
// are followed to the file itself), or none: then the line "Failed to create security-scoped
// bookmark for file://<path>: <error>" goes to standard output and the log, and `error`, when given,
// is set to the error's text (the log may not be open yet when the command line's files are read).
std::optional<BookmarkData> createBookmarkForFile(const std::string& path, std::string* error = nullptr);

// Turns bookmarks back into paths and keeps the ones it handed out. One instance per process.
class SecurityScopedResourceManager {
 public:
  static SecurityScopedResourceManager& shared();

  // The path of the bookmarked file, or none with one of the lines "Failed to resolve security-scoped
  // bookmark: <error>" (gone, replaced, not a bookmark) or "Failed to start accessing
  // security-scoped resource: file://<path>" (there but not readable).
  std::optional<std::string> startAccessing(const BookmarkData& bookmark);

  // Every path handed out, once each. The bookmarks they came from are not kept: on this platform the
  // access a path stands for needs no handle to keep or give back, and every hand-over of many files
  // would otherwise add its bookmark texts (150 bytes or so a file) for the life of the process. The
  // paths themselves are kept compactly for the same reason.
  const PathSet& openResources() const { return _openResources; }

 private:
  PathSet _openResources;
};

}  // namespace kestrow
