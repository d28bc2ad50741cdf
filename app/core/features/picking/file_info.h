#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/i18n/translations.h"
#include "core/persistence/receive_history_entry.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// What FileInfoDialog shows of one history entry: label and value rows, and under them the text of a
// message entry.
struct FileInfoView {
  struct Row {
    std::string label;
    std::string value;
    bool singleLine = false;
  };
  std::vector<Row> rows;
  std::optional<std::string> messageText;
};

// The rows in their order: file name and path (files only; the path reads "Saved in Photos" for an item
// saved to the photo library, empty when there is none), size, sender and time. `timeText` is the
// entry's time as the interface writes it (the locale's numeric date and the hour and minute).
FileInfoView fileInfoView(const ReceiveHistoryEntry& entry, const Translations& texts, std::string timeText);

// Opens FileInfoDialog on `entry`; the dialog has no answer. For the history tab's information action.
void showFileInfoDialog(UiPort& ui, const ReceiveHistoryEntry& entry);

}  // namespace kestrow
