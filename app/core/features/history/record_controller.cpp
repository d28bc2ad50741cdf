/*
 * Keeps the record picker's chosen entries as the notifier state, a vector copied and replaced on
 * each toggle. Entries are matched by `id`, so toggling an entry already chosen removes it.
 * `confirm` turns the chosen entries into `FileInfo` sources, awaits the send selection's add, and
 * only then closes the picker page.
 */
#include "core/features/history/record_controller.h"

#include <algorithm>

#include "core/features/history/history_routes.h"
#include "core/features/history/received_files.h"
#include "core/net/files/cross_file_converters.h"

namespace kestrow {

RecordController::RecordController(const HistoryDeps& deps) : _deps(deps) {}

std::string RecordController::text(std::string_view key, std::initializer_list<TextArg> args) const {
  // The table is fetched on each call, so a language change applies to the next toast.
  const auto table = _deps.texts();
  return table->text(key, args);
}

bool RecordController::isContain(const ReceiveHistoryEntry& entry) const {
  const auto& selection = *state();
  return std::any_of(selection.begin(), selection.end(),
                     [&](const ReceiveHistoryEntry& e) { return e.id == entry.id; });
}

void RecordController::toggleSelection(const ReceiveHistoryEntry& entry) {
  const auto path = ReceivedFiles::cleanPath(entry);
  // An entry without a path gets the generic toast; one whose file is gone or lies in a Downloads
  // folder gets the toast naming its path.
  if (!path) {
    _deps.ui.showToast(text("dialogs.cannotOpenFile.title"));
    return;
  }
  if (!ReceivedFiles::canSendAgain(entry)) {
    _deps.ui.showToast(text("dialogs.cannotOpenFile.content", {{"filePath", *path}}));
    return;
  }
  // Chosen [A, B]: toggling A gives [B], toggling C then gives [B, C].
  auto next = *state();
  auto it =
      std::find_if(next.begin(), next.end(), [&](const ReceiveHistoryEntry& e) { return e.id == entry.id; });
  if (it != next.end()) {
    next.erase(it);
  } else {
    next.push_back(entry);
  }
  setState(std::move(next));
}

boost::asio::awaitable<void> RecordController::confirm() {
  const auto chosen = state();
  // An empty selection closes the picker without dispatching anything.
  if (!chosen->empty()) {
    AddFilesAction<FileInfo> action{.sources = {}, .converter = [](const FileInfo& info) {
                                      return CrossFileConverters::convertFileInfo(info);
                                    }};
    for (const auto& entry : *chosen) {
      action.sources.push_back(FileInfo{.name = entry.fileName,
                                        .size = entry.fileSize,
                                        .uri = ReceivedFiles::cleanPath(entry).value_or(""),
                                        .lastModified = 0});
    }
    auto add = _deps.selection.dispatch(std::move(action));
    // If the add throws, `closePage` is skipped and the picker stays open.
    co_await std::move(add);
  }
  _deps.ui.closePage(historyRoutes::selectRecordPage);
}

}  // namespace kestrow
