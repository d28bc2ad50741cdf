/*
 * Implements the disk checks behind `ReceivedFiles` and the guarded deletion of a received file.
 * An entry's cleaned path counts only when it names a regular file and has no "/Downloads/"
 * segment, and for previews when it is also an image and no content address. Deletion inspects the
 * link itself, refuses relative or non-normal paths, and then requires the canonical path to equal
 * the stored one or the same relative path below a canonical destination folder. Filesystem errors
 * are taken through `error_code` rather than exceptions.
 */
#include "core/features/history/received_files.h"

#include <system_error>

#include "core/model/file_type.h"
#include "core/net/files/file_path_string_ext.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace fs = std::filesystem;
namespace {

const Logger& receivedFilesLogger() {
  return Logger::named("ReceivedFiles");
}

bool isContentAddress(const std::string& path) {
  return path.starts_with("content://");
}

// True when `path` holds no "." or ".." segment and no doubled separator.
bool isPlain(const fs::path& path) {
  // "/a/./b" normalises to "/a/b", which differs, so such a path is refused; a relative path is
  // refused outright.
  return path.is_absolute() && path.lexically_normal() == path;
}

// `path` lies below `folder` (both plain): the part below it, else none.
std::optional<fs::path> below(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  // "/r/x/f" under "/r" gives "x/f"; "/s/f" under "/r" gives "../s/f", which is refused.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return relative;
}

bool resolvesWhereSaved(const fs::path& stored, const std::vector<fs::path>& destinations) {
  std::error_code ec;
  // `canonical` resolves every link on the way; any error counts as not where it was saved.
  const fs::path resolved = fs::canonical(stored, ec);
  if (ec) return false;
  // An unchanged path means no component of it is a link.
  if (resolved == stored) return true;
  for (const auto& destination : destinations) {
    const fs::path folder = destination.lexically_normal();
    if (!folder.is_absolute()) continue;
    const auto relative = below(stored, folder);
    if (!relative) continue;
    // Resolving the destination and appending the unresolved rest accepts a receive folder that is
    // itself a link while still refusing a link below it.
    const fs::path resolvedFolder = fs::canonical(folder, ec);
    if (ec) continue;
    if (resolved == resolvedFolder / *relative) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> ReceivedFiles::cleanPath(const ReceiveHistoryEntry& entry) {
  if (!entry.path) return std::nullopt;
  return getCleanPath(*entry.path);
}

bool ReceivedFiles::fileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool ReceivedFiles::inDownloadsFolder(const std::string& path) {
  // A plain substring match: it needs separators on both sides and does not see backslash paths.
  return path.find("/Downloads/") != std::string::npos;
}

bool ReceivedFiles::isPreviewable(const ReceiveHistoryEntry& entry) {
  const auto path = cleanPath(entry);
  return path && !inDownloadsFolder(*path) && entry.fileType == FileType::image && !isContentAddress(*path) &&
         fileExists(*path);
}

bool ReceivedFiles::canSendAgain(const ReceiveHistoryEntry& entry) {
  const auto path = cleanPath(entry);
  return path && fileExists(*path) && !inDownloadsFolder(*path);
}

ReceivedFiles::DeleteResult ReceivedFiles::deleteReceivedFile(const std::string& storedPath,
                                                              const std::vector<fs::path>& destinations) {
  const fs::path stored(storedPath);
  std::error_code ec;
  const auto status = fs::symlink_status(stored, ec);
  // `symlink_status` describes a link rather than its target, so a dangling link still exists here
  // and is refused below as not a regular file.
  if (!fs::exists(status)) return DeleteResult::missing;
  if (!isPlain(stored) || !fs::is_regular_file(status) || !resolvesWhereSaved(stored, destinations)) {
    receivedFilesLogger().warning("Not deleting a file that is no longer where it was received: " +
                                  storedPath);
    return DeleteResult::refused;
  }
  // `remove` returns false when nothing was removed; that and an error both report failed.
  if (!fs::remove(stored, ec) || ec) {
    receivedFilesLogger().warning("Deleting a received file failed: " + storedPath, ec.message());
    return DeleteResult::failed;
  }
  return DeleteResult::deleted;
}

}  // namespace kestrow
