/*
 * Connects the history tab's view to its flow on the core loop. The state mirror delivers the
 * newest entries, apply() hands them to the list model, and each control posts its request to the
 * flow. Entries are copied out of the model before posting, so a later change of the list does not
 * alter a request on its way. Without a loop or flow every control does nothing.
 */
#include "pages/history/history/history_tab_view_model.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "core/runtime/core_loop.h"

namespace kestrow {

HistoryTabViewModel::HistoryTabViewModel(CoreLoop* loop, std::shared_ptr<HistoryTabFlow> flow,
                                         QObject* parent)
    : QObject(parent), _loop(loop), _flow(std::move(flow)) {
  // A missing loop also clears the flow, so later checks of _flow alone cover both cases.
  if (!_loop || !_flow) _flow.reset();
  if (!_flow) return;
  _loop->post([flow = _flow] { flow->start(); });
  // The history grows per file of a transfer: the tab takes the newest at its own pace.
  _mirror = std::make_unique<StateMirror<HistoryTabState>>(*_loop, *_flow, Delivery::latest);
  connect(_mirror.get(), &StateMirrorBase::changed, this, &HistoryTabViewModel::apply);
  apply();
}

HistoryTabViewModel::~HistoryTabViewModel() {
  _mirror.reset();
  // The flow is let go on the core loop, after any action still waiting for a dialog was told the tab
  // is gone.
  if (_flow && _loop->running()) _loop->post([flow = std::move(_flow)] { flow->dispose(); });
}

void HistoryTabViewModel::apply() {
  const auto& state = _mirror->state();
  // emptyChanged fires only when the list goes from empty to non-empty or back.
  const bool wasEmpty = empty();
  _model.setEntries(state->entries);
  // A new revision redraws every row, even when setEntries found no entry changed.
  if (state->revision != _revision) {
    _revision = state->revision;
    _model.refreshAll();
  }
  if (empty() != wasEmpty) emit emptyChanged();
}

template <class Make>
void HistoryTabViewModel::spawn(Make make) {
  if (!_flow) return;
  _loop->post([loop = _loop, flow = _flow, make = std::move(make)] {
    auto task = make(*flow);
    boost::asio::co_spawn(loop->context(), std::move(task), [flow](std::exception_ptr) {});
  });
}

void HistoryTabViewModel::openFile(int row) {
  const auto* entry = entryAt(row);
  if (!entry) return;
  // The entry is copied into the task, so the row may change or vanish before the flow runs it.
  spawn([entry = *entry](HistoryTabFlow& flow) { return flow.openFile(entry); });
}

void HistoryTabViewModel::showFileInfo(int row) {
  const auto* entry = entryAt(row);
  if (!entry) return;
  spawn([entry = *entry](HistoryTabFlow& flow) { return flow.showFileInfo(entry); });
}

void HistoryTabViewModel::sendFile(int row) {
  const auto* entry = entryAt(row);
  if (!entry || !_flow) return;
  // sendFile is posted as a plain call, not started as a task.
  _loop->post([flow = _flow, entry = *entry] { flow->sendFile(entry); });
}

void HistoryTabViewModel::delFile(int row) {
  const auto* entry = entryAt(row);
  if (!entry) return;
  spawn([entry = *entry](HistoryTabFlow& flow) { return flow.delFile(entry); });
}

void HistoryTabViewModel::delAllFile() {
  // The whole current list is copied, so the flow deletes the entries shown at the moment of the
  // call.
  spawn([entries = *_model.entries()](HistoryTabFlow& flow) { return flow.delAllFile(entries); });
}

void HistoryTabViewModel::openFolder() {
  if (!_flow) return;
  _loop->post([flow = _flow] { flow->openFolder(); });
}

}  // namespace kestrow
