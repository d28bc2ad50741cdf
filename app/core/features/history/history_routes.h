#pragma once

#include <string>
#include <vector>

#include "core/model/record_mapper.h"
#include "core/model/typed_route.h"
#include "core/persistence/receive_history_entry.h"

namespace kestrow {

// One page of the image pager: the file's stored path and the name shown above it.
struct PreviewImage {
  std::string path;
  std::string name;

  bool operator==(const PreviewImage&) const = default;
};
KESTROW_RECORD(PreviewImage, (path, name))

// The image pager, opened on `initialIndex` of `images`.
struct ImagePreviewArgs {
  std::vector<PreviewImage> images;
  int initialIndex = 0;

  bool operator==(const ImagePreviewArgs&) const = default;
};
KESTROW_RECORD(ImagePreviewArgs, (images, initialIndex))

namespace historyRoutes {

// The history as a source of files to send, pushed by the file pickers.
inline constexpr RouteId selectRecordPage{"/SelectRecordPage"};
// Both confirmations answer true (delete the files too), false (the records only) or null.
inline constexpr RouteId delOneRecordDialog{"DelOneRecordDialog"};
inline constexpr RouteId delAllRecordDialog{"DelAllRecordDialog"};

// Built with the file screens; the history opens them by name.
inline constexpr TypedRoute<ImagePreviewArgs> imagePreview{RouteId{"/ImagePreview"}};
// The details of one history entry, given as the entry itself; the dialog answers nothing.
inline constexpr TypedRoute<ReceiveHistoryEntry> fileInfoDialog{RouteId{"FileInfoDialog"}};

}  // namespace historyRoutes
}  // namespace kestrow
