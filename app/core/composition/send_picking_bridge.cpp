/*
 * Implements the send tab's pick port over the picking feature. A source tile maps to a picker
 * option. A text item is edited in the message dialog on a detached coroutine. Any other item
 * shows the file details dialog from a history entry built out of the selected file.
 */
#include "core/composition/send_picking_bridge.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <chrono>
#include <string>

#include "core/composition/picking_feature.h"
#include "core/features/picking/file_info.h"
#include "core/features/picking/message_input.h"

namespace kestrow {

namespace {

// The text is taken by value, so it stays alive across the await.
boost::asio::awaitable<void> editTextItem(UiPort& ui, SelectedSendingFilesNotifier& selection,
                                          std::size_t index, std::string text) {
  auto ask = askMessage(ui, std::move(text));
  const std::optional<std::string> answer = co_await std::move(ask);
  // The selection may have changed while the dialog was open: only the same text item is replaced.
  const auto current = selection.state();
  // Checked again after the dialog closes. A cancelled answer, a shrunk selection, or a non-text
  // item at the index changes nothing. For example, index 2 against a selection now holding 2
  // items stops here.
  if (!answer || index >= current->size() || (*current)[index].fileType != FileType::text) co_return;
  selection.dispatch(UpdateMessageAction{*answer, index});
}

}  // namespace

void SendPickingBridge::pick(PickSource source) {
  // Only the file, folder and record sources start a pick; any other source does nothing.
  switch (source) {
    case PickSource::file:
      _picking.pick(FilePickerOption::file);
      break;
    case PickSource::folder:
      _picking.pick(FilePickerOption::folder);
      break;
    case PickSource::record:
      _picking.pick(FilePickerOption::record);
      break;
  }
}

void SendPickingBridge::editText(std::size_t index) {
  const auto current = _selection.state();
  if (index >= current->size()) return;
  const CrossFile& item = (*current)[index];
  // Text items without bytes are ignored; the bytes are copied into the string as they are.
  if (item.fileType != FileType::text || !item.bytes) return;
  const auto& bytes = item.bytes->vector();
  std::string text(bytes.begin(), bytes.end());
  boost::asio::co_spawn(_executor, editTextItem(_ui, _selection, index, std::move(text)),
                        boost::asio::detached);
}

void SendPickingBridge::showFileInfo(std::size_t index) {
  const auto current = _selection.state();
  if (index >= current->size()) return;
  const CrossFile& item = (*current)[index];
  ReceiveHistoryEntry entry;
  entry.fileName = item.name;
  entry.fileType = item.fileType;
  entry.path = item.path;
  entry.fileSize = item.size;
  entry.timestamp =
      item.lastModified.value_or(DateTime::fromTimePoint(std::chrono::system_clock::now(), true));
  showFileInfoDialog(_ui, entry);
}

}  // namespace kestrow
