#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/persistence/receive_history_entry.h"

namespace kestrow {

// The rules by which the history treats the file behind an entry. Every check looks at the disk at
// the time of the call and never throws.
struct ReceivedFiles {
  // The entry's path made usable (content addresses of other platforms rewritten); none without a
  // path (a received text, a file saved to a photo library).
  static std::optional<std::string> cleanPath(const ReceiveHistoryEntry& entry);
  static bool fileExists(const std::string& path);
  // Files received into a "Downloads" folder are revealed rather than previewed or sent again.
  static bool inDownloadsFolder(const std::string& path);
  // An image whose file is still there, outside a "Downloads" folder: shown in the image pager.
  static bool isPreviewable(const ReceiveHistoryEntry& entry);
  // A file that can join the send selection again (and be chosen in the record picker).
  static bool canSendAgain(const ReceiveHistoryEntry& entry);

  enum class DeleteResult { deleted, missing, refused, failed };
  // Deletes the received file at `storedPath`, but only when it is still the file that was saved
  // there: a regular file (not a link) at an absolute, plain path whose folders resolve where they
  // did when it was saved. That is the case when nothing on the path is a link, or when the path lies
  // in one of `destinations` (the receive folders, which may themselves be links) and nothing below
  // the destination is one. A folder swapped for a link, or a file swapped for a link, is refused and
  // left alone.
  static DeleteResult deleteReceivedFile(const std::string& storedPath,
                                         const std::vector<std::filesystem::path>& destinations);
};

}  // namespace kestrow
