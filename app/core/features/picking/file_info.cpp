/*
 * Builds the label and value rows of the file information dialog from a history entry, and opens
 * that dialog with the entry as JSON.
 */
#include "core/features/picking/file_info.h"

#include "core/features/picking/picking_routes.h"
#include "core/util/readable_file_size.h"

namespace kestrow {

FileInfoView fileInfoView(const ReceiveHistoryEntry& entry, const Translations& texts, std::string timeText) {
  auto text = [&texts](std::string_view key) { return std::string(texts.text(key)); };
  FileInfoView view;
  // For a message entry, fileName holds the message text: it gets no name or path rows and becomes
  // messageText instead.
  if (!entry.isMessage) {
    view.rows.push_back({text("dialogs.fileInfo.fileName"), entry.fileName, true});
    view.rows.push_back({text("dialogs.fileInfo.path"),
                         entry.savedToGallery ? text("progressPage.savedToGallery") : entry.path.value_or(""),
                         false});
  }
  view.rows.push_back({text("dialogs.fileInfo.size"), asReadableFileSize(entry.fileSize), false});
  view.rows.push_back({text("dialogs.fileInfo.sender"), entry.senderAlias, false});
  view.rows.push_back({text("dialogs.fileInfo.time"), std::move(timeText), false});
  if (entry.isMessage) view.messageText = entry.fileName;
  return view;
}

void showFileInfoDialog(UiPort& ui, const ReceiveHistoryEntry& entry) {
  // The answer callback ignores whatever the dialog returns.
  ui.showDialog(pickingRoutes::fileInfoDialog, nlohmann::json(toJson(entry)), [](const nlohmann::json&) {});
}

}  // namespace kestrow
