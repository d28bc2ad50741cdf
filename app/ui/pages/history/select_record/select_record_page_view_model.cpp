/*
 * Wires the record picker's selection to the record controller on the core loop. The constructor
 * mirrors the controller's chosen entries and turns them into a list of ids for the view. Toggles
 * and confirm are posted to the loop with the controller. Without a loop or controller, `_records`
 * is cleared, so the selection stays empty and both controls return at once.
 */
#include "pages/history/select_record/select_record_page_view_model.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "core/runtime/core_loop.h"

namespace kestrow {

SelectRecordPageViewModel::SelectRecordPageViewModel(CoreLoop* loop, std::shared_ptr<HistoryTabFlow> flow,
                                                     std::shared_ptr<RecordController> records,
                                                     QObject* parent)
    : HistoryTabViewModel(loop, std::move(flow), parent), _records(std::move(records)) {
  if (!_loop || !_records) {
    _records.reset();
    return;
  }
  _selection = std::make_unique<StateMirror<std::vector<ReceiveHistoryEntry>>>(*_loop, *_records);
  connect(_selection.get(), &StateMirrorBase::changed, this, [this] {
    QStringList ids;
    for (const auto& entry : *_selection->state()) ids << QString::fromStdString(entry.id);
    // Comparing ids keeps selectionChanged from firing when the mirror reports a state whose
    // chosen entries are unchanged.
    if (ids == _selectedIds) return;
    _selectedIds = ids;
    emit selectionChanged();
  });
}

SelectRecordPageViewModel::~SelectRecordPageViewModel() {
  // The mirror goes first, so its changed signal cannot reach this object while it is torn down.
  _selection.reset();
  // This view model's reference to the controller is moved into an empty task, so it is released
  // on the core loop, when the loop still runs.
  if (_records && _loop->running()) _loop->post([records = std::move(_records)] {});
}

void SelectRecordPageViewModel::toggleSelection(int row) {
  const auto* entry = entryAt(row);
  if (!entry || !_records) return;
  // The entry is copied into the task, because the row may change before the loop runs it.
  _loop->post([records = _records, entry = *entry] { records->toggleSelection(entry); });
}

void SelectRecordPageViewModel::confirm() {
  if (!_records) return;
  _loop->post([loop = _loop, records = _records] {
    auto task = records->confirm();
    // The completion handler holds `records`, keeping the controller alive until the confirm
    // coroutine ends; its exception is ignored.
    boost::asio::co_spawn(loop->context(), std::move(task), [records](std::exception_ptr) {});
  });
}

}  // namespace kestrow
